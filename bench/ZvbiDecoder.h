// libzvbi's teletext decoder as the benchmarks' peer: one vbi_decoder with
// its own page cache, fed the same frames our engine is fed.  Benchmark-only;
// nothing of ours links libzvbi.
//
// Two things libzvbi needs that our engine does not, both handled here:
//   - It decodes page packets only while someone listens for
//     VBI_EVENT_TTX_PAGE, so a handler is registered that only counts the
//     pages stored, as our engine posts to a do-nothing ITeletextEvents.
//   - vbi_decode takes a timestamp per call and expects one call per video
//     frame (two fields).  The Debian build (0.2.41) takes a step outside
//     about 25-50 ms as dropped frames and resynchronises, losing every page
//     in progress: stepped 20 ms a call, it cached 3 pages of the BBC2
//     recording instead of 100.  So the clock steps 40 ms a call, although
//     a call carries one field's kFramePackets packets (libzvbi does not
//     care how many lines a call has).
#pragma once

#include <libzvbi.h>

#include <cstdint>
#include <vector>

#include "BenchDataSets.h"

namespace ttx::bench {

class CZvbiDecoder {
 public:
  // Throws std::bad_alloc when libzvbi cannot create the decoder.
  CZvbiDecoder();
  ~CZvbiDecoder();
  CZvbiDecoder(const CZvbiDecoder&) = delete;
  CZvbiDecoder& operator=(const CZvbiDecoder&) = delete;

  // Decodes `count` lines starting at `lines` as one frame, kFrameSeconds
  // after the previous one.  libzvbi does not write to the lines.
  void DecodeFrame(vbi_sliced* lines, int count) {
    vbi_decode(m_decoder, lines, count, m_time);
    m_time += kFrameSeconds;
  }

  vbi_decoder* Decoder() { return m_decoder; }

  // Pages libzvbi has announced as stored in its cache so far.
  int64_t PagesStored() const { return m_pagesStored; }

  // The packets of `data` as sliced lines, in order, kFramePackets to a
  // frame, each on a line of the teletext range of the first or second field.
  static std::vector<vbi_sliced> SliceDataSet(const DataSet& data);

 private:
  static constexpr double kFrameSeconds = 0.04;  // one video frame; see above

  static void OnPageStored(vbi_event* event, void* self);

  vbi_decoder* m_decoder;
  double m_time = 1.0;  // seconds; libzvbi takes 0 as "no frame yet"
  int64_t m_pagesStored = 0;
};

}  // namespace ttx::bench

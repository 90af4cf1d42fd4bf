// Modulated packets laid out as a capture card delivers them: .vbi frames
// of 32 lines x 2048 samples (lines 7-22 of the first field, then 320-335 of
// the second), or bare lines back to back.
//
// In frames, packets fill the first `packetsPerField` lines of the first
// field, then those of the second, in arrival order; the other lines are
// blank (black with the modulator's noise).  Lines are modulated in frame
// order when the frame is written, so the output depends only on the
// modulator's options, the layout and the packets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "VbiModulator.h"

namespace ttx::tools {

struct VbiFrameLayout {
  bool rawLines = false;       // every packet one line of 2048 samples, back to back, no frames
  int packetsPerField = kVbiFieldLines;  // frames: teletext lines per field, 1-16
  bool frameCounter = true;    // frames: the last 4 bytes hold the frame's number (from 0),
                               // little-endian, as the Bt8x8 driver writes it
};

// true when the layout is usable; false with `*error` saying why.
bool CheckFrameLayout(const VbiFrameLayout& layout, std::string* error);

class CVbiFrameWriter {
 public:
  // `layout` MUST pass CheckFrameLayout; `modulator` and `sink` MUST
  // outlive the writer.
  CVbiFrameWriter(CVbiModulator& modulator, IByteSink& sink, const VbiFrameLayout& layout);

  // Takes the next packet (42 bytes); writes a line, or a frame once its
  // teletext lines are all taken.  false when the sink fails; the output
  // is then incomplete and the writer MUST NOT be used further.
  bool Add(const uint8_t* packet);

  // Writes the frame in progress, its untaken lines blank; nothing when
  // no packet is waiting.  false when the sink fails.
  bool Finish();

  uint64_t Packets() const { return m_packets; }
  uint64_t Units() const { return m_units; }  // frames written, or lines in raw mode

 private:
  bool WriteFrame();

  CVbiModulator& m_modulator;
  IByteSink& m_sink;
  VbiFrameLayout m_layout;
  std::vector<uint8_t> m_pending;  // packets of the frame in progress, 42 bytes each
  std::vector<uint8_t> m_buffer;   // one frame or one line
  uint64_t m_packets = 0;
  uint64_t m_units = 0;
};

}  // namespace ttx::tools

// libzvbi's teletext decoder as the benchmarks' peer.
#include "ZvbiDecoder.h"

#include <cstring>
#include <new>

namespace ttx::bench {
namespace {

// Teletext lines of a 625-line frame: 7-22 in the first field, 320-335 in
// the second.  libzvbi's teletext decoder does not look at the line number.
unsigned int TeletextLine(size_t indexInFrame) {
  return indexInFrame < 16 ? static_cast<unsigned int>(7 + indexInFrame)
                           : static_cast<unsigned int>(320 + indexInFrame - 16);
}

}  // namespace

CZvbiDecoder::CZvbiDecoder() : m_decoder(vbi_decoder_new()) {
  if (m_decoder == nullptr) throw std::bad_alloc();
  if (!vbi_event_handler_register(m_decoder, VBI_EVENT_TTX_PAGE, OnPageStored, this)) {
    vbi_decoder_delete(m_decoder);
    throw std::bad_alloc();
  }
}

CZvbiDecoder::~CZvbiDecoder() { vbi_decoder_delete(m_decoder); }

void CZvbiDecoder::OnPageStored(vbi_event* /*event*/, void* self) {
  ++static_cast<CZvbiDecoder*>(self)->m_pagesStored;
}

std::vector<vbi_sliced> CZvbiDecoder::SliceDataSet(const DataSet& data) {
  std::vector<vbi_sliced> lines(data.Packets());
  for (size_t i = 0; i < lines.size(); ++i) {
    vbi_sliced& line = lines[i];
    line.id = VBI_SLICED_TELETEXT_B;
    line.line = TeletextLine(i % kFramePackets);
    std::memset(line.data, 0, sizeof line.data);
    std::memcpy(line.data, data.Rows()[i], kPacketSize);
  }
  return lines;
}

}  // namespace ttx::bench

// FastText data: the X/27/0 descriptors and the labels of row 24.
#include "FastTextLinks.h"

#include <algorithm>

#include "PacketCoding.h"

namespace ttx {

namespace {

constexpr int kFirstDescriptorByte = 3;
constexpr int kDescriptorBytes = 6;
constexpr int kSubcodeMeaningAny = 0x3F7F;
constexpr int kFirstLabelByte = 3;
constexpr uint8_t kLastColourCode = 0x07;
constexpr uint8_t kSpace = 0x20;
constexpr std::array<int, kMaxFastTextLinks> kLinkColours{1, 2, 3, 6};  // red, green, yellow, cyan

PageAddress DecodeDescriptor(const uint8_t* packet, int first, int packetMagazine) {
  const auto nibble = [&](int offset) { return Hamming84Decode(packet, first + offset); };
  PageAddress address;
  const int page = nibble(1) << 4 | nibble(0);
  if (page == kNoPart) return address;
  const int s1 = nibble(2), s2 = nibble(3), s3 = nibble(4), s4 = nibble(5);
  const int subcode = (s4 & 0x3) << 12 | s3 << 8 | (s2 & 0x7) << 4 | s1;
  // The magazine bits M1-M3 travel in the subcode's spare bits.
  const int magazineBits = (s2 >> 3 & 1) | (s4 >> 2 & 1) << 1 | (s4 >> 3 & 1) << 2;
  address.Magazine = static_cast<uint8_t>((packetMagazine ^ magazineBits) & 0x7);
  address.Page = static_cast<uint8_t>(page);
  address.SubPage = subcode == kSubcodeMeaningAny ? 0 : static_cast<uint8_t>((s2 & 0x7) << 4 | s1);
  return address;
}

// Cuts row 24 into the labels of `count` links: each colour code ends the
// label before it and begins the next.
class LabelCutter {
 public:
  LabelCutter(const uint8_t* rowText, const std::array<int32_t, kPacketSize>& columnWidths, int32_t y,
              int32_t height, size_t count)
      : m_row(rowText), m_widths(columnWidths), m_y(y), m_height(height), m_count(count) {}

  std::vector<FastTextLabel> Cut() {
    int p = SkipBlanks(kFirstLabelByte);
    for (; p < kPacketSize && m_links.size() < m_count; ++p) {
      const uint8_t code = m_row[p];
      if (code <= kLastColourCode) {
        Place(kLinkColours[m_links.size()]);
        m_pendingColour = code;
        m_left = m_right = m_x;
        p = SkipBlanks(p);
        if (p == kPacketSize) break;
        m_label += static_cast<char>(m_row[p]);
        m_x += m_widths[static_cast<size_t>(p)];
        // A one-character label still covers its character.
        m_right = m_x;
        continue;
      }
      m_x += m_widths[static_cast<size_t>(p)];
      if (code > kSpace) {
        m_right = m_x;
        m_label += static_cast<char>(code);
      } else {
        m_label += ' ';
      }
    }
    if (m_links.size() < m_count) Place(m_pendingColour);
    return std::move(m_links);
  }

 private:
  // The first position from `p` on above a space; the left edge and x
  // move past the blanks.
  int SkipBlanks(int p) {
    for (; p < kPacketSize && m_row[p] <= kSpace; ++p) {
      m_left += m_widths[static_cast<size_t>(p)];
      m_x += m_widths[static_cast<size_t>(p)];
    }
    return p;
  }

  void Place(int colour) {
    // A label of blanks only is empty and as wide as nothing.
    m_links.push_back({std::move(m_label), {m_left, m_y, std::max(m_left, m_right), m_y + m_height}, colour});
    m_label.clear();
  }

  const uint8_t* m_row;
  const std::array<int32_t, kPacketSize>& m_widths;
  const int32_t m_y;
  const int32_t m_height;
  const size_t m_count;
  std::vector<FastTextLabel> m_links;
  std::string m_label;
  int32_t m_x = 0;
  int32_t m_left = 0;
  int32_t m_right = 0;
  int m_pendingColour = 1;
};

}  // namespace

std::array<PageAddress, kLinkDescriptors> DecodeLinkDescriptors(const uint8_t* packet) {
  const int packetMagazine = Hamming84Decode(packet, 0) & 0x7;
  std::array<PageAddress, kLinkDescriptors> descriptors;
  for (size_t k = 0; k < kLinkDescriptors; ++k)
    descriptors[k] = DecodeDescriptor(packet, kFirstDescriptorByte + static_cast<int>(k) * kDescriptorBytes,
                                      packetMagazine);
  return descriptors;
}

std::vector<FastTextLabel> CutFastTextLabels(const uint8_t* rowText, size_t count, int32_t y,
                                             const std::array<int32_t, kPacketSize>& columnWidths, int32_t height) {
  return LabelCutter(rowText, columnWidths, y, height, std::min(count, kMaxFastTextLinks)).Cut();
}

}  // namespace ttx

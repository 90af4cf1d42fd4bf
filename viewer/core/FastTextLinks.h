// FastText data of a page: the link descriptors of its X/27/0 packet and
// the labels that the coloured prompt row 24 gives them.  Portable; the
// link collection (CLinkCollection) turns them into links.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PageAddress.h"
#include "PageCanvas.h"
#include "PageRecord.h"

namespace ttx {

inline constexpr size_t kMaxFastTextLinks = 4;  // red, green, yellow, cyan
inline constexpr size_t kLinkDescriptors = 6;   // of an X/27/0 packet
inline constexpr size_t kIndexDescriptor = 5;   // the sixth: the page's index

// The six link descriptors of an X/27/0 packet (kPacketSize bytes), every
// byte Hamming 8/4 with an uncorrectable byte read as 0.  An empty
// descriptor (page 0xFF) is a fresh address; the channel is always the
// current one.
std::array<PageAddress, kLinkDescriptors> DecodeLinkDescriptors(const uint8_t* packet);

// One label of the prompt row and where it lies (page coordinates).
struct FastTextLabel {
  std::string label;  // 7-bit codes as decoded, blanks as spaces
  PixelRect rect;
  int colour = 1;     // teletext colour index of the underline
};

// Cuts row 24 (`rowText`, kPacketSize decoded bytes) into at most `count`
// (and at most kMaxFastTextLinks) labels, left to right: each colour code
// ends the label before it and begins the next.  Row 24 starts at x = 0 and
// `y`, is `height` high, and byte position p is `columnWidths[p]` wide.
std::vector<FastTextLabel> CutFastTextLabels(const uint8_t* rowText, size_t count, int32_t y,
                                             const std::array<int32_t, kPacketSize>& columnWidths, int32_t height);

}  // namespace ttx

// The FastText links of a rendered page: the editorial links of its X/27/0
// packet, labelled and placed by the coloured prompt row 24, and the page's
// index link.  Portable: the page window keeps them through a render (as the
// render's link sink) and the frame's FastText menu and coloured keys use
// them.
//
// Pages with C5 (newsflash) or C6 (subtitle) carry no links.  No detector
// of page numbers, addresses or telephone numbers in the page text runs
// here: FastText is the only source of links.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PageAddress.h"
#include "PageCanvas.h"
#include "PageRenderer.h"

namespace ttx {

inline constexpr size_t kMaxFastTextLinks = 4;  // red, green, yellow, cyan
inline constexpr size_t kLinkDescriptors = 6;   // of an X/27/0 packet; the sixth is the index

struct FastTextLink {
  uint8_t Magazine = kNoPart;  // 0-7 (0 = magazine 8); 0xFF: its descriptor was empty
  uint8_t Page = kNoPart;
  std::string Label;  // the label's 7-bit codes as decoded on row 24
  PixelRect Rect;     // page coordinates; left and top inclusive
  int Colour = 1;     // teletext colour index of the underline

  // A link whose descriptor was empty is neither drawn nor followed.
  bool Active() const { return Magazine < 8; }
  bool Contains(int32_t x, int32_t y) const {
    return x >= Rect.left && x < Rect.right && y >= Rect.top && y < Rect.bottom;
  }
};

// The six link descriptors of an X/27/0 packet (42 bytes), every byte
// Hamming 8/4 with an uncorrectable byte read as 0.  An empty descriptor
// (page 0xFF) is a fresh address; the channel is always the current one.
std::array<PageAddress, kLinkDescriptors> DecodeLinkDescriptors(const uint8_t* packet);

struct FastTextParse {
  std::vector<FastTextLink> links;  // at most kMaxFastTextLinks, left to right
  bool hasIndex = false;            // the packet had a descriptor: `index` is the sixth
  PageAddress index;
};

// Cuts row 24 (`rowText`, 42 decoded bytes) into labels for the links of
// `packet`: row 24 starts at x = 0 and `y`, is `height` high, and byte
// position p is `columnWidths[p]` wide.
FastTextParse ParseFastText(const uint8_t* rowText, const uint8_t* packet, int32_t y,
                            const std::array<int32_t, kPacketSize>& columnWidths, int32_t height);

class FastTextLinks final : public PageLinkSink {
 public:
  // Rebuilds the links from a render.
  void PageRendered(const PageRecord& page, const PageRecord& decodedText, const EnhancementTable& enhancements,
                    CellRange range, const CellGrid& grid) override;
  // Forgets the links; the index link stays.
  void Clear() { m_links.clear(); }

  size_t Count() const { return m_links.size(); }
  // Link `index`, which MUST be below Count().
  const FastTextLink& At(size_t index) const { return m_links[index]; }
  // The first link whose rectangle holds the point (page coordinates), -1 for none.
  int HitTest(int32_t x, int32_t y) const;

  // The index link of the latest page with FastText data, kept across
  // pages without it.
  bool HasIndexLink() const { return m_index.Page != kNoPart; }
  const PageAddress& IndexLink() const { return m_index; }

 private:
  std::vector<FastTextLink> m_links;
  PageAddress m_index;
};

}  // namespace ttx

// CLinkCollection: the links of the page on screen, owned by the page
// window.  Every render rebuilds it (it is the render's link sink): the
// FastText links of the page's X/27/0 data, placed on the prompt row 24,
// the page's index link, and whatever the detector list finds in the text
// of rows 1-23.  Newsflash (C5) and subtitle (C6) pages carry no links.
//
// Portable: the window reaches the links through LinkWindow and
// LinkPainter.  Coordinates are page coordinates; callers that draw or
// invalidate pass the page's offset in the window as (dx, dy).
#pragma once

#include <cstddef>
#include <vector>

#include "LinkDetectors.h"
#include "LinkItem.h"
#include "LinkPage.h"
#include "PageAddress.h"
#include "PageRenderer.h"

namespace ttx {

class CLinkCollection final : public PageLinkSink {
 public:
  explicit CLinkCollection(std::vector<LinkFactory> detectors);
  ~CLinkCollection() override;
  CLinkCollection(const CLinkCollection&) = delete;
  CLinkCollection& operator=(const CLinkCollection&) = delete;

  // Releases every link; the focus goes, the index link stays.
  void Clear();
  // Rebuilds the links from a render of `range` of `page`; `decodedText`
  // holds the rows as drawn (Display[r - 1] is row r) and `grid` the size
  // of every cell.
  void Scan(const PageRecord& page, const PageRecord& decodedText, CellRange range, const CellGrid& grid);
  // Adds the FastText links of `packet` (an X/27/0 packet) placed on row 24
  // (`rowText`) at `y`, `height` high, and takes the packet's index link.
  // Nothing when the packet has no descriptor.
  void ParseFastText(const uint8_t* rowText, const uint8_t* packet, int32_t y,
                     const std::array<int32_t, kPacketSize>& columnWidths, int32_t height);

  size_t Count() const { return m_links.size(); }
  // Link `index`, which MUST be below Count().
  const CLinkItem& At(size_t index) const { return *m_links[index]; }
  // The first link holding the point, -1 for none.
  int HitTest(int32_t x, int32_t y) const;
  // Activates link `index`; false for an index out of range.
  bool Activate(LinkWindow& window, int index);

  // The FastText links, left to right (at most kMaxFastTextLinks).
  size_t FastTextCount() const { return m_fastTextLinks.size(); }
  // FastText link `index`, which MUST be below FastTextCount().
  const CLinkFastText& FastText(size_t index) const { return *m_fastTextLinks[index]; }
  // Activates FastText link `index`; false when there is none.
  bool ActivateFastText(LinkWindow& window, size_t index);

  // The index link of the latest page with FastText data, kept across pages
  // without it.
  bool HasIndexLink() const { return m_indexLink.Page != kNoPart; }
  const PageAddress& GetIndexLink() const { return m_indexLink; }

  void DrawAll(LinkPainter& painter, int32_t dx, int32_t dy) const;
  // The context-menu item of link `index`; none out of range.
  std::optional<LinkMenuEntry> MenuEntry(int index) const;

  // Moves the keyboard focus to link `index` taken round the links (a
  // negative index: the last link), repainting the old and the new.
  void SetFocusIndex(LinkWindow& window, int32_t dx, int32_t dy, int index);
  int GetFocusIndex() const { return m_focusIndex; }
  void SetHover(int index, bool hover);
  void InvalidateLink(LinkWindow& window, int index, int32_t dx, int32_t dy) const;

  void PageRendered(const PageRecord& page, const PageRecord& decodedText, const EnhancementTable& enhancements,
                    CellRange range, const CellGrid& grid) override;

 private:
  bool Contains(int index) const { return index >= 0 && static_cast<size_t>(index) < m_links.size(); }
  void ScanText(const uint8_t* row, CellRange range, int32_t y, int32_t height,
                const std::array<int32_t, kPacketSize>& columnWidths);

  std::vector<CLinkItem*> m_links;             // one reference each
  std::vector<CLinkFastText*> m_fastTextLinks; // also in m_links, no reference of their own
  PageAddress m_indexLink;
  int m_focusIndex = -1;
  const std::vector<LinkFactory> m_detectors;
};

}  // namespace ttx

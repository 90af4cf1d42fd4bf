// The HTML documents of the export: one per page with every subpage drawn
// by the page renderer onto an HTML canvas, and the index of all pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PageRecord.h"
#include "PageRenderer.h"

namespace ttx::render {

// The rows and columns every export draws: the page window's.
inline constexpr CellRange kExportCells = kPageCells;

// How big and how every subpage of an export is drawn.
struct PageLayout {
  int32_t cellWidth = 14;   // pixels per displayed column
  int32_t cellHeight = 20;  // pixels per row
  RenderSettings render;

  int32_t Width() const { return cellWidth * (kExportCells.LastColumn - kExportCells.FirstColumn + 1); }
  int32_t Height() const { return cellHeight * (kExportCells.LastRow - kExportCells.FirstRow + 1); }
};

// One subpage as its box: the renderer's drawing and a flash overlay for
// each flashing cell.  "" when the renderer refuses the layout's size.
std::string SubPageBox(const PageRecord& page, const PageLayout& layout);

struct SubPageView {
  int index = 0;  // the cache's subpage index
  const PageRecord* record = nullptr;
};

struct PageDocumentInfo {
  std::string name;      // "200": the page number as users write it
  std::string previous;  // the names of the neighbouring pages, "" when none
  std::string next;
  std::string source;    // what the pages were received from, for the heading
};

// A whole page document: navigation (index, previous, next page), then each
// subpage with its heading and box.  The neighbours are linked as
// <name>.html.
std::string PageDocument(const PageDocumentInfo& info, const std::vector<SubPageView>& subPages,
                         const PageLayout& layout);

struct IndexEntry {
  std::string name;       // "200"
  std::string link;       // the file the page's entry links to: "200.html"
  int subPages = 0;
  std::string header;     // the header row's text (UTF-8)
  std::string firstLine;  // the first display row with letters in it (UTF-8)
};

struct IndexInfo {
  std::string title;              // "Pages of ARCHIVE"
  std::vector<std::string> notes; // lines under the title (station, archive kind, ...)
};

std::string IndexDocument(const IndexInfo& info, const std::vector<IndexEntry>& entries);

}  // namespace ttx::render

// Writes one station's cache into one folder: the files of every cached
// page with all its subpages, as a page writer makes them (HTML documents,
// PNG pictures), and index.html linking them.  Files already there under
// those names are replaced; others are left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HtmlPageDocument.h"
#include "PageWriter.h"
#include "TeletextEngine.h"

namespace ttx::render {

struct PageExportResult {
  int pages = 0;
  int subPages = 0;
};

// Told after each page file (pages written, pages in all).
using ExportProgress = std::function<void(int done, int total)>;

// `source` names what the pages were received from (heading of every page);
// `index` gives the index's title and notes.  false, with `*error` naming
// the file or folder and the reason, when the folder cannot be made or a
// file cannot be written; the files before it stay.
bool ExportPages(const TeletextEngine& engine, int16_t channel, const std::string& folder, IPageWriter& writer,
                 const std::string& source, const IndexInfo& index, PageExportResult* result, std::string* error,
                 const ExportProgress& progress = {});

// Makes `folder` and its parents when missing; false, with `*error`, when
// that fails or `folder` is not a folder.
bool MakeOutputFolder(const std::string& folder, std::string* error);


}  // namespace ttx::render

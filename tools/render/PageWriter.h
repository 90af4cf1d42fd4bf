// How the pages of an export become files: one implementation per format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HtmlPageDocument.h"

namespace ttx::render {

class IPageWriter {
 public:
  virtual ~IPageWriter() = default;

  // Writes the files of one page with all its subpages into `folder`,
  // replacing files of the same names.  false, with `*error` naming the
  // file and the reason, when one cannot be drawn or written.
  virtual bool WritePage(const std::string& folder, const PageDocumentInfo& info,
                         const std::vector<SubPageView>& subPages, std::string* error) = 0;

  // The file, relative to the folder, that the index links page `name` to.
  virtual std::string PageLink(const std::string& name) const = 0;
};

// One HTML document per page (PageDocument), named <name>.html.
std::unique_ptr<IPageWriter> MakeHtmlPageWriter(const PageLayout& layout);

// One PNG picture per subpage, drawn by the viewer's GDI renderer: named
// <name>-<n>.png, n counting the page's subpages from 1.  Only the Windows
// build draws through GDI; elsewhere null, with `*error` saying so.
std::unique_ptr<IPageWriter> MakePngPageWriter(const PageLayout& layout, std::string* error);

// Writes `text` to the file `path`, replacing it; false with `*error`.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace ttx::render

// One HTML document per page (see PageWriter.h).
#include <cstdio>
#include <filesystem>

#include "PageWriter.h"
#include "StdioFile.h"

namespace ttx::render {
namespace {

// A page writer that puts each page into its own HTML file in the folder, drawing every subpage
// with the layout it was made with.
class CHtmlPageWriter final : public IPageWriter {
 public:
  explicit CHtmlPageWriter(const PageLayout& layout) : m_layout(layout) {}

  bool WritePage(const std::string& folder, const PageDocumentInfo& info, const std::vector<SubPageView>& subPages,
                 std::string* error) override {
    // The file is named by PageLink, so it matches the links that point at the page.
    const std::string path = (std::filesystem::path(folder) / PageLink(info.name)).string();
    return WriteTextFile(path, PageDocument(info, subPages, m_layout), error);
  }

  std::string PageLink(const std::string& name) const override { return name + ".html"; }

 private:
  PageLayout m_layout;
};

}  // namespace

std::unique_ptr<IPageWriter> MakeHtmlPageWriter(const PageLayout& layout) {
  return std::make_unique<CHtmlPageWriter>(layout);
}

// The file is always closed, even after a short write. If closing fails, that error is the one
// returned. Otherwise a short write gives "cannot write" with the path.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  tools::UniqueFile file = tools::OpenFile(path, "wb", error);
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  if (!tools::CloseWrittenFile(std::move(file), path, error)) return false;
  if (!written) *error = "cannot write " + path;
  return written;
}

}  // namespace ttx::render

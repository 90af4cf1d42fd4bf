// Writes one station's cache into one folder (see PageExport.h).
#include "PageExport.h"

#include <filesystem>

#include "CachedPages.h"
#include "PageText.h"

namespace ttx::render {
namespace {

constexpr size_t kHeaderLabelCells = 8;  // the page label HeaderRowText puts before the header text

std::string HeaderLine(const PageRecord& page) {
  const std::string text = tools::HeaderRowText(page.Header, {});
  return text.size() > kHeaderLabelCells ? text.substr(kHeaderLabelCells) : std::string();
}

// The first display row that reads as text: two letters or more once the
// mosaics are taken out.  Leading and trailing spaces go.
std::string FirstTextLine(const PageRecord& page) {
  tools::PageTextOptions options;
  options.mosaic = U' ';
  const int option = tools::NationalOption(page.Header);
  for (const auto& row : page.Display) {
    std::string text = tools::DisplayRowText(row, option, options);
    int letters = 0;
    for (const char c : text) letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letters < 2) continue;
    text.erase(0, text.find_first_not_of(' '));
    return text;
  }
  return {};
}

}  // namespace

bool MakeOutputFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return true;
  *error = "cannot make the output folder " + folder + ": " +
           (ec ? ec.message() : std::string("a file of that name is in the way"));
  return false;
}

bool ExportPages(const TeletextEngine& engine, int16_t channel, const std::string& folder, IPageWriter& writer,
                 const std::string& source, const IndexInfo& index, PageExportResult* result, std::string* error,
                 const ExportProgress& progress) {
  *result = PageExportResult{};
  if (!MakeOutputFolder(folder, error)) return false;
  // Pages with slots but no subpage stored yet have nothing to show and
  // no file, so the neighbours are found among the pages that do.
  struct Page {
    std::string name;
    std::vector<CachedSubPage> subPages;
  };
  std::vector<Page> pages;
  for (const CachedPageKey key : CachedPageList(engine, channel)) {
    Page page{PageKeyName(key), CachedSubPages(engine, channel, key)};
    if (!page.subPages.empty()) pages.push_back(std::move(page));
  }
  std::vector<IndexEntry> entries;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    PageDocumentInfo info{page.name, i > 0 ? pages[i - 1].name : "", i + 1 < pages.size() ? pages[i + 1].name : "",
                          source};
    std::vector<SubPageView> views;
    for (const CachedSubPage& subPage : page.subPages) views.push_back({subPage.index, &subPage.record});
    if (!writer.WritePage(folder, info, views, error)) return false;
    const PageRecord& first = page.subPages.front().record;
    entries.push_back({page.name, writer.PageLink(page.name), static_cast<int>(views.size()), HeaderLine(first),
                       FirstTextLine(first)});
    ++result->pages;
    result->subPages += static_cast<int>(views.size());
    if (progress) progress(static_cast<int>(i + 1), static_cast<int>(pages.size()));
  }
  const std::string indexPath = (std::filesystem::path(folder) / "index.html").string();
  return WriteTextFile(indexPath, IndexDocument(index, entries), error);
}

}  // namespace ttx::render

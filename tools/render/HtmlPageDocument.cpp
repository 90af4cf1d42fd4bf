// The HTML documents of the export (see HtmlPageDocument.h).
#include "HtmlPageDocument.h"

#include <cstdio>

#include "FlashList.h"
#include "HtmlCanvas.h"
#include "HtmlStyle.h"
#include "HtmlText.h"

namespace ttx::render {
namespace {

// GDI sizes a font by its cell height; CSS by its em, which for the usual
// monospace faces is about 85% of the line.
int32_t FontSize(int32_t cellHeight) { return (cellHeight * 17 + 10) / 20; }

// GDI stretches every glyph of a font made with the cell's width to that
// width; CSS keeps the face's own advance, 0.6 em in the usual monospace
// faces, so the glyphs are scaled by the ratio, in hundredths.
std::string GlyphStretch(const CellFont& font) {
  // For example, a cell height of 20 gives a font size of (340 + 10) / 20 = 17 px, so the advance
  // is 102 tenths, that is 10.2 px.
  const int32_t advanceTenths = FontSize(font.height) * 6;  // 0.6 em, in tenths of a pixel
  // A cell width of 14 gives (14000 + 51) / 102 = 137, printed as "1.37". A font height of 0 gives
  // 100, that is "1.00", with no stretch.
  const int32_t hundredths = advanceTenths > 0 ? (font.width * 1000 + advanceTenths / 2) / advanceTenths : 100;
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

// The title is escaped, and the style sheet is embedded, so each document needs no other file.
std::string DocumentStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlText(title) +
         "</title>\n<style>" + kDocumentStyle + "</style>\n</head>\n<body>\n";
}

constexpr char kDocumentEnd[] = "</body>\n</html>\n";

// The name gets ".html" appended here. IndexDocument instead uses entry.link as given.
std::string Link(const std::string& name, const std::string& text) {
  return "<a href=\"" + HtmlText(name) + ".html\">" + HtmlText(text) + "</a>";
}

std::string Subcode(const PageRecord& page) {
  char text[8];
  // The subcode is printed as four upper-case hex digits.
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(HeaderSubcode(page.Header)));
  return text;
}

}  // namespace

std::string SubPageBox(const PageRecord& page, const PageLayout& layout) {
  const int32_t width = layout.Width();
  const int32_t height = layout.Height();
  CHtmlCanvas canvas;
  FlashList flashes;
  // When the renderer refuses the size, the whole box is "", and the page's section is left
  // without a drawing.
  if (!RenderPage(canvas, page, kExportCells, width, height, layout.render, &flashes, nullptr)) return {};
  const CellFont& font = canvas.Font();
  // --cw and --sx feed the style sheet's cell width and glyph stretch. The line height is the cell
  // height, and the font size is derived from it.
  std::string box = "<div class=\"page\" style=\"width:" + std::to_string(width) + "px;height:" +
                    std::to_string(height) + "px;--cw:" + std::to_string(font.width) + "px;--sx:" + GlyphStretch(font) + ";font-size:" +
                    std::to_string(FontSize(font.height)) + "px;line-height:" + std::to_string(font.height) +
                    "px\">";
  box += canvas.Markup();
  // The flash overlays come after the drawing, so they cover the cells, and the style's animation
  // shows them for part of each second.
  for (const FlashCell& cell : flashes.Cells()) {
    box += "<i class=\"flash\" style=\"left:" + std::to_string(cell.Left) + "px;top:" + std::to_string(cell.Top) +
           "px;width:" + std::to_string(cell.Width) + "px;height:" + std::to_string(cell.Height) +
           "px;background:" + CssColour(cell.Background) + "\"></i>";
  }
  box += "</div>";
  return box;
}

std::string PageDocument(const PageDocumentInfo& info, const std::vector<SubPageView>& subPages,
                         const PageLayout& layout) {
  std::string html = DocumentStart("Page " + info.name + " - " + info.source);
  html += "<nav>" + Link("index", "Index");
  if (!info.previous.empty()) html += " | " + Link(info.previous, "\u25C0 " + info.previous);
  if (!info.next.empty()) html += " | " + Link(info.next, info.next + " \u25B6");
  html += "</nav>\n<h1>Page " + HtmlText(info.name) + "</h1>\n<p>" + HtmlText(info.source) + "</p>\n";
  for (size_t i = 0; i < subPages.size(); ++i) {
    const SubPageView& subPage = subPages[i];
    // The id uses the cache index + 1, and the heading uses the position in the list. For example,
    // kept indices 0 and 2 give ids s1 and s3, headed "1 of 2" and "2 of 2".
    html += "<section id=\"s" + std::to_string(subPage.index + 1) + "\">\n<h2>Subpage " + std::to_string(i + 1) +
            " of " + std::to_string(subPages.size()) + ", subcode " + Subcode(*subPage.record) + "</h2>\n";
    // Every view's record must point at a page.
    html += SubPageBox(*subPage.record, layout);
    html += "\n</section>\n";
  }
  html += kDocumentEnd;
  return html;
}

std::string IndexDocument(const IndexInfo& info, const std::vector<IndexEntry>& entries) {
  std::string html = DocumentStart(info.title);
  html += "<h1>" + HtmlText(info.title) + "</h1>\n";
  for (const std::string& note : info.notes) html += "<p>" + HtmlText(note) + "</p>\n";
  html += "<table>\n<tr><th>Page</th><th>Subpages</th><th>Header</th><th>First line</th></tr>\n";
  for (const IndexEntry& entry : entries) {
    html += "<tr><td><a href=\"" + HtmlText(entry.link) + "\">" + HtmlText(entry.name) + "</a></td><td>" + std::to_string(entry.subPages) +
            "</td><td class=\"text\">" + HtmlText(entry.header) + "</td><td class=\"text\">" +
            HtmlText(entry.firstLine) + "</td></tr>\n";
  }
  html += "</table>\n";
  html += kDocumentEnd;
  return html;
}

}  // namespace ttx::render

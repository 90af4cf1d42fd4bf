// The HTML side of the page export: text escaping, the canvas's elements,
// and a small made page drawn by the page renderer into its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EngineTestSupport.h"
#include "HtmlCanvas.h"
#include "HtmlPageDocument.h"
#include "HtmlText.h"

namespace ttxtest {
namespace {

using namespace ttx;
using namespace ttx::render;

struct EscapeCase {
  const char* name;
  std::string utf8;
  std::string html;
};

class HtmlTextEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(HtmlTextEscaping, WritesMarkupAndNonAsciiAsReferences) {
  EXPECT_EQ(HtmlText(GetParam().utf8), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlTextEscaping,
    testing::Values(EscapeCase{"Ascii", "CEEFAX 200", "CEEFAX 200"},
                    EscapeCase{"Markup", "a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
                    EscapeCase{"TwoBytes", "\xC2\xA3" "5 caf\xC3\xA9", "&#xA3;5 caf&#xE9;"},
                    EscapeCase{"ThreeBytes", "\xE2\x82\xAC\xE2\x96\x92", "&#x20AC;&#x2592;"},
                    EscapeCase{"FourBytes", "\xF0\x9F\x93\xBA", "&#x1F4FA;"},
                    EscapeCase{"Controls", std::string("a\x01\x7F" "b", 4), "a&#xFFFD;&#xFFFD;b"},
                    EscapeCase{"CutSequence", "x\xE2\x82", "x&#xFFFD;"},
                    EscapeCase{"StrayContinuation", "\x80y", "&#xFFFD;y"},
                    EscapeCase{"Surrogate", "\xED\xA0\x80", "&#xFFFD;"}),
    CaseName());

TEST(HtmlCanvas, ColoursAreWrittenRedGreenBlue) {
  EXPECT_EQ(CssColour(0x0000FF), "#ff0000");
  EXPECT_EQ(CssColour(0xFA00FA), "#fa00fa");
  EXPECT_EQ(CssColour(0xFFFF00), "#00ffff");
  EXPECT_EQ(CssColour(0x123456), "#563412");
}

TEST(HtmlCanvas, FillsAndRunsBecomePlacedElementsInDrawingOrder) {
  CHtmlCanvas canvas;
  canvas.BeginRender({20, 14});
  canvas.FillRect({0, 0, 546, 500}, 0x000000);
  TextRun run;
  const char16_t text[] = {u'<', 0x7F, u'\u00A3', u' '};
  for (int i = 0; i < 4; ++i) {
    run.characters[i] = text[i];
    run.advances[i] = i == 0 ? 15 : 14;  // a wider first column, as a remainder makes it
  }
  run.count = 4;
  run.originX = 14;
  run.originY = 40;
  run.rect = {14, 40, 71, 60};
  canvas.DrawRun(run, false, 0x00FFFF, 0xFF0000);
  canvas.DrawRun(run, true, 0xFFFFFF, 0x000000);

  EXPECT_EQ(canvas.Font(), (CellFont{20, 14}));
  EXPECT_EQ(canvas.Markup(),
            "<i style=\"left:0px;top:0px;width:546px;height:500px;background:#000000\"></i>"
            "<span class=\"run\" style=\"left:14px;top:40px;width:57px;height:20px;color:#ffff00;"
            "background:#0000ff\"><s style=\"width:15px\">&lt;</s><s>&#x2588;</s><s>&#xA3;</s><s> </s></span>"
            "<span class=\"run dh\" style=\"left:14px;top:40px;width:57px;height:20px;color:#ffffff;"
            "background:#000000;line-height:10px\"><s style=\"width:15px\">&lt;</s><s>&#x2588;</s>"
            "<s>&#xA3;</s><s> </s></span>");

  canvas.BeginRender({10, 7});
  EXPECT_EQ(canvas.Markup(), "") << "a new render starts a new box";
}

// A page made for the test: text with markup characters and a pound sign,
// a red mosaic block, a double-height run and a flashing word before a
// steady one.
PageRecord MadePage() {
  PageRecord page = ClearedRecord();
  PlaceRow(page, Header({.magazine = 1, .page = 0x23, .text = "MADE"}));
  PlaceRow(page, DisplayRow(1, 1, " A<B>&C#"));
  PlaceRow(page, DisplayRow(1, 2, "\x11\x7F"));
  PlaceRow(page, DisplayRow(1, 3, "\x0D" "BIG"));
  PlaceRow(page, DisplayRow(1, 6, "\x08" "BLINK" "\x09" "STEADY"));
  return page;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(HtmlSubPageBox, MadePageDrawsEscapedTextMosaicsDoubleHeightAndFlashingCells) {
  const PageLayout layout;  // cells of 14 x 20 pixels
  const std::string box = SubPageBox(MadePage(), layout);
  ASSERT_FALSE(box.empty());

  EXPECT_EQ(box.rfind("<div class=\"page\" style=\"width:546px;height:500px;--cw:14px;--sx:1.37;font-size:17px;"
                      "line-height:20px\">",
                      0),
            0u)
      << box.substr(0, 200);
  EXPECT_EQ(box.substr(box.size() - 6), "</div>");
  // Row 1 (20 pixels down): byte 2 is display column 0, never drawn, so
  // "A" is the first cell; "#" is the pound sign of the English set.
  EXPECT_NE(box.find("<s>A</s><s>&lt;</s><s>B</s><s>&gt;</s><s>&amp;</s><s>C</s><s>&#xA3;</s>"), std::string::npos)
      << box;
  // Row 2: a mosaic colour code in column 0 turns column 1's 0x7F into a
  // red block of six sixels; the top left one is half a cell wide and a
  // third of it tall.
  EXPECT_NE(box.find("<i style=\"left:0px;top:40px;width:7px;height:6px;background:#ff0000\"></i>"),
            std::string::npos);
  EXPECT_NE(box.find("<i style=\"left:7px;top:52px;width:7px;height:8px;background:#ff0000\"></i>"),
            std::string::npos);
  // Row 3: the run after the double-height code covers rows 3 and 4.
  const size_t big = box.find("<s>B</s><s>I</s><s>G</s>");
  ASSERT_NE(big, std::string::npos);
  const size_t run = box.rfind("<span class=\"run dh\" style=\"left:", big);
  ASSERT_NE(run, std::string::npos);
  EXPECT_NE(box.substr(run, big - run).find("top:60px;"), std::string::npos) << box.substr(run, big - run);
  EXPECT_NE(box.substr(run, big - run).find("height:40px;"), std::string::npos) << box.substr(run, big - run);
  EXPECT_NE(box.substr(run, big - run).find("line-height:20px"), std::string::npos);
  // Row 6: the five letters between the flash and steady codes flash; each
  // is covered by its background on the flash animation's beat.
  EXPECT_EQ(Count(box, "<i class=\"flash\""), 5u);
  EXPECT_NE(box.find("<i class=\"flash\" style=\"left:14px;top:120px;width:14px;height:20px;background:#000000\">"),
            std::string::npos)
      << box;
  EXPECT_TRUE(std::all_of(box.begin(), box.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
      << "anything else goes out as a reference";
}

TEST(HtmlSubPageBox, RevealShowsConcealedText) {
  PageRecord page = ClearedRecord();
  PlaceRow(page, DisplayRow(1, 4, "\x18" "ANSWER"));
  PageLayout layout;
  EXPECT_EQ(SubPageBox(page, layout).find("<s>A</s><s>N</s>"), std::string::npos);
  layout.render.reveal = true;
  EXPECT_NE(SubPageBox(page, layout).find("<s>A</s><s>N</s><s>S</s>"), std::string::npos);
}

TEST(HtmlSubPageBox, NoBoxForALayoutTheRendererCannotDraw) {
  PageLayout layout;
  layout.cellWidth = 0;
  EXPECT_EQ(SubPageBox(MadePage(), layout), "");
}

TEST(HtmlDocuments, PageDocumentLinksItsNeighboursAndHeadsEachSubpage) {
  const PageRecord first = MadePage();
  PageRecord second = MadePage();
  PlaceRow(second, Header({.magazine = 1, .page = 0x23, .subcode = 0x0002, .text = "MADE"}));
  const std::string html =
      PageDocument({"123", "122", "12A", "made <test> page"}, {{0, &first}, {1, &second}}, PageLayout{});
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<title>Page 123 - made &lt;test&gt; page</title>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"index.html\">Index</a>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"122.html\">&#x25C0; 122</a>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"12A.html\">12A &#x25B6;</a>"), std::string::npos);
  EXPECT_NE(html.find("<section id=\"s1\">\n<h2>Subpage 1 of 2, subcode 0000</h2>"), std::string::npos);
  EXPECT_NE(html.find("<section id=\"s2\">\n<h2>Subpage 2 of 2, subcode 0002</h2>"), std::string::npos);
  EXPECT_EQ(Count(html, "<div class=\"page\""), 2u);
  EXPECT_NE(html.find("@keyframes flash"), std::string::npos) << "the style sheet travels with the page";

  const std::string alone = PageDocument({"100", "", "", "x"}, {{0, &first}}, PageLayout{});
  EXPECT_EQ(Count(alone, "<a href="), 1u) << "no neighbour links for a page alone";
}

TEST(HtmlDocuments, IndexListsEveryPageWithItsTexts) {
  const std::string html = IndexDocument({"Pages of a&b.t42", {"2 pages", "note <2>"}},
                                         {{"100", "100.html", 3, "CEEFAX 100 \xC2\xA3", "News & weather"},
                                          {"8FF", "8FF-1.png", 1, "", ""}});
  EXPECT_NE(html.find("<h1>Pages of a&amp;b.t42</h1>"), std::string::npos);
  EXPECT_NE(html.find("<p>note &lt;2&gt;</p>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td><a href=\"100.html\">100</a></td><td>3</td><td class=\"text\">CEEFAX 100 &#xA3;"
                      "</td><td class=\"text\">News &amp; weather</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"8FF-1.png\">8FF</a></td><td>1</td>"), std::string::npos);
}

}  // namespace
}  // namespace ttxtest

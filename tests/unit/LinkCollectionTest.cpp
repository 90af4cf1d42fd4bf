// The link collection: the detectors of page text, scanning a render,
// activation, drawing, keyboard focus and hover, reference counts, and
// pages of any bytes - generated at random and recorded off air - that
// never give a fault or a link outside the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CachedPages.h"
#include "EngineTestSupport.h"
#include "LinkCollection.h"
#include "LinkMailTo.h"
#include "LinkPhoneNumber.h"
#include "LinkScheduledProgram.h"
#include "LinkURL.h"
#include "PacketBuilder.h"
#include "PageRecord.h"
#include "RenderTestSupport.h"
#include "SpacingAttributes.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using namespace ttx;

// With EvenGrid every text cell is kColumnWidth by kRowHeight pixels, so link rectangles are plain
// arithmetic. In the scan below, byte 8 starts at x 50 and byte 13 at x 100, and row r starts at y
// = r * 20.
constexpr int32_t kColumnWidth = 10;
constexpr int32_t kRowHeight = 20;

// Only columns kPageCells.FirstColumn to LastColumn get a width, and every row gets the same
// height. Any other column keeps CellGrid's default.
CellGrid EvenGrid() {
  CellGrid grid;
  for (int p = kPageCells.FirstColumn; p <= kPageCells.LastColumn; ++p)
    grid.columnWidths[static_cast<size_t>(p)] = kColumnWidth;
  grid.rowHeights.fill(kRowHeight);
  return grid;
}

// A row of spaces with `text` from byte `at` on.
std::array<uint8_t, kPacketSize> Row(const std::string& text, size_t at = 3) {
  std::array<uint8_t, kPacketSize> row;
  row.fill(0x20);
  // The copy stops at the row's end, so text longer than the room after `at` is cut rather than
  // overrunning the array.
  std::copy_n(text.begin(), std::min(text.size(), row.size() - at), row.begin() + static_cast<long>(at));
  return row;
}

// Keeps every callback in call order, so a test can compare exactly which pages were posted, which
// programs were asked for and which rectangles were repainted.
class RecordingWindow final : public LinkWindow {
 public:
  void PostGotoPage(uint32_t packedAddress) override { gotos.push_back(packedAddress); }
  void OpenMail(const std::string& address) override { opened.push_back("mail " + address); }
  void OpenWebAddress(const std::string& url) override { opened.push_back("web " + url); }
  void Dial(const std::string& number) override { dialled.push_back(number); }
  void Invalidate(const PixelRect& rect) override { invalidated.push_back(rect); }
  std::vector<uint32_t> gotos;
  std::vector<std::string> opened, dialled;
  std::vector<PixelRect> invalidated;
};

// Keeps each underline fill with its colour, and each focus rectangle, in drawing order.
class RecordingPainter final : public LinkPainter {
 public:
  void FillRect(const PixelRect& rect, Colour colour) override { fills.push_back({rect, colour}); }
  void DrawFocusRect(const PixelRect& rect) override { focusRects.push_back(rect); }
  std::vector<std::pair<PixelRect, Colour>> fills;
  std::vector<PixelRect> focusRects;
};

// ---- detectors ----

struct DetectCase {
  // The name also becomes the test's suffix through the generator lambda below.
  const char* name;
  LinkFactory create;
  std::string text;  // from byte 3
  // The index into the whole row, counting the three bytes before the text: "See 302 now" puts
  // "302" at bytes 7-9.
  int position;      // byte offered
  // A default {} has length 0, meaning no match is expected, so start and found are then not
  // checked.
  LinkMatch expected;
  std::string found;  // the address, URL or number kept
};

// Tries each link type and returns the text it kept; any other type gives an empty string. A page
// gives the displayed magazine, a colon, then its page byte in decimal: "302" gives 3:2, "P888"
// gives 8:136 (0x88), "150" gives 1:80 (0x50).
std::string Found(const CLinkItem& link) {
  if (auto* mail = dynamic_cast<const CLinkMailTo*>(&link)) return mail->Address();
  if (auto* url = dynamic_cast<const CLinkURL*>(&link)) return url->URL();
  if (auto* phone = dynamic_cast<const CLinkPhoneNumber*>(&link)) return phone->Number();
  if (auto* page = dynamic_cast<const CLinkPage*>(&link))
    return std::to_string(DisplayMagazine(page->Magazine())) + ":" + std::to_string(page->Page());
  return {};
}

class DetectorTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectorTest, FindsWhatTheRuleAllows) {
  const DetectCase& c = GetParam();
  const auto row = Row(c.text);
  CLinkItem* probe = c.create();
  const LinkMatch match = probe->Detect(row.data(), c.position);
  EXPECT_EQ(match.length, c.expected.length);
  if (c.expected.length > 0) {
    EXPECT_EQ(match.start, c.expected.start);
    EXPECT_EQ(Found(*probe), c.found);
  }
  // Create hands back one reference, so a single Release must bring the count to zero.
  EXPECT_EQ(probe->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorTest,
    testing::Values(
        DetectCase{"PageAlone", &CLinkPage::Create, "See 302 now", 7, {7, 3}, "3:2"},
        DetectCase{"PageAfterP", &CLinkPage::Create, "P888", 4, {4, 3}, "8:136"},
        DetectCase{"PageAfterPunctuation", &CLinkPage::Create, "(150 x", 4, {4, 3}, "1:80"},
        DetectCase{"PageAtTheRowsEnd", &CLinkPage::Create, std::string(36, ' ') + "199", 39, {39, 3}, "1:153"},
        DetectCase{"PageMagazine9IsNoPage", &CLinkPage::Create, "901", 3, {}, ""},
        DetectCase{"PageMagazine0IsNoPage", &CLinkPage::Create, "099", 3, {}, ""},
        DetectCase{"PageInsideAWord", &CLinkPage::Create, "A100", 4, {}, ""},
        DetectCase{"PageOfFourDigits", &CLinkPage::Create, "1000", 3, {}, ""},
        DetectCase{"PageBeforeALetter", &CLinkPage::Create, "100a", 3, {}, ""},
        DetectCase{"MailWholeAddress", &CLinkMailTo::Create, "to joe@bbc.co.uk now", 9, {6, 13}, "joe@bbc.co.uk"},
        DetectCase{"MailWithoutDot", &CLinkMailTo::Create, "joe@bbc", 6, {}, ""},
        DetectCase{"MailDotOnlyLast", &CLinkMailTo::Create, "joe@bbc.", 6, {}, ""},
        DetectCase{"MailNothingBefore", &CLinkMailTo::Create, "@bbc.com", 3, {}, ""},
        DetectCase{"MailNotAtTheAt", &CLinkMailTo::Create, "joe@bbc.com", 4, {}, ""},
        DetectCase{"MailToTheRowsEnd", &CLinkMailTo::Create, std::string(29, ' ') + "a@b.cd", 33, {32, 6}, "a@b.cd"},
        DetectCase{"WebWww", &CLinkURL::Create, "www.bbc.co.uk/x y", 3, {3, 15}, "www.bbc.co.uk/x"},
        DetectCase{"WebHttp", &CLinkURL::Create, "http://a.b", 3, {3, 10}, "http://a.b"},
        DetectCase{"WebUpperCase", &CLinkURL::Create, "WWW.BBC.CO.UK", 3, {}, ""},
        DetectCase{"WebTooLate", &CLinkURL::Create, std::string(35, ' ') + "www.", 38, {}, ""},
        DetectCase{"WebLastPlace", &CLinkURL::Create, std::string(34, ' ') + "www.", 37, {37, 4}, "www."},
        DetectCase{"PhoneGrouped", &CLinkPhoneNumber::Create, "Tel 0171-580 4468.", 7, {7, 13}, "0171-580 4468"},
        DetectCase{"PhoneTrailingSeparatorDropped", &CLinkPhoneNumber::Create, "123456 x", 3, {3, 6}, "123456"},
        DetectCase{"PhoneStopsAtTwoSeparators", &CLinkPhoneNumber::Create, "123  456789", 3, {}, ""},
        DetectCase{"PhoneColourCodeAsSpace", &CLinkPhoneNumber::Create, "123\x03" "456", 3, {3, 7}, "123 456"},
        DetectCase{"PhoneFiveDigits", &CLinkPhoneNumber::Create, "12-345", 3, {}, ""},
        DetectCase{"PhoneToTheRowsEnd", &CLinkPhoneNumber::Create, std::string(31, ' ') + "12345678", 34, {34, 8},
                   "12345678"},
        DetectCase{"ScheduledProgramNever", &CLinkScheduledProgram::Create, "100 a@b.c", 3, {}, ""}),
    [](const testing::TestParamInfo<DetectCase>& param) { return std::string(param.param.name); });

// AllTextDetectors holds four factories. The build switch TTX_TEXT_LINK_DETECTORS either gives all
// of them or none. Without telephony the list loses the phone detector and keeps the other three.
TEST(DetectorList, TheBuildScansNoTextUnlessAskedAndNeverForNumbersWithoutTelephony) {
  const std::vector<LinkFactory> all = AllTextDetectors();
  ASSERT_EQ(all.size(), 4u);
  const std::vector<LinkFactory> withTelephony = DetectorList(true);
  const std::vector<LinkFactory> without = DetectorList(false);
  EXPECT_EQ(withTelephony, TTX_TEXT_LINK_DETECTORS ? all : std::vector<LinkFactory>{});
  EXPECT_EQ(without.size(), withTelephony.size() == 0 ? 0u : 3u);
  EXPECT_EQ(std::count(without.begin(), without.end(), LinkFactory{&CLinkPhoneNumber::Create}), 0);
}

// ---- scanning a render ----

struct ScanPage {
  // record holds the raw packets (header, FastText) and decoded the text rows the detectors read.
  // Both are cleared before use.
  PageRecord record;
  PageRecord decoded;
};

// A magazine 1 page with the text rows given (row number, text from byte 3).
ScanPage MakeScanPage(std::initializer_list<std::pair<int, std::string>> rows, gen::ControlSet controls = 0) {
  ScanPage page;
  ClearPageRecord(page.record);
  ClearPageRecord(page.decoded);
  // Magazine 1, page 0x00, with the given control bits and an empty header text.
  const gen::Packet header = gen::HeaderPacket({1, 0x00, 0, controls, 0}, "");
  std::copy(header.begin(), header.end(), page.record.Header);
  // Rows 1-24 of the decoded text are spaces, so rows not listed give no matches.
  for (int r = 1; r <= 24; ++r) {
    const auto blank = Row("");
    std::copy(blank.begin(), blank.end(), page.decoded.Display[r - 1]);
  }
  for (const auto& [row, text] : rows) {
    const auto bytes = Row(text);
    // Row 0 goes to the decoded header and row r to Display[r - 1].
    std::copy(bytes.begin(), bytes.end(), row == 0 ? page.decoded.Header : page.decoded.Display[row - 1]);
  }
  return page;
}

TEST(LinkScan, AnEmptyDetectorListFindsNothingInTheText) {
  const ScanPage page = MakeScanPage({{5, "See 100 or www.bbc.co.uk"}});
  // With no detectors and a cleared FastText packet, nothing at all can make a link.
  CLinkCollection links({});
  links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  EXPECT_EQ(links.Count(), 0u);
}

TEST(LinkScan, DetectorsPlaceTheirLinksOnTheCellsInTheRowsColour) {
  // Row 5: byte 3 green, "See" 4-6, 8-10 "100", 12 cyan, 13-24 "www.bbc.com".
  const ScanPage page = MakeScanPage({{5, "\x02See 100 \x06www.bbc.com"}});
  CLinkCollection links(AllTextDetectors());
  links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(links.Count(), 2u);
  const int32_t top = 5 * kRowHeight;
  EXPECT_EQ(links.At(0).Rect(), (PixelRect{50, top, 80, top + kRowHeight}));
  // The colour is the one set by the last colour byte before the match: 0x02 for the page number
  // and 0x06 for the address.
  EXPECT_EQ(links.At(0).Colour(), 2);
  EXPECT_EQ(Found(links.At(0)), "1:0");
  EXPECT_EQ(links.At(1).Rect(), (PixelRect{100, top, 210, top + kRowHeight}));
  EXPECT_EQ(links.At(1).Colour(), 6);
  EXPECT_EQ(links.HitTest(50, top), 0);
  // A right edge belongs to the next cell, so x 80 hits no link.
  EXPECT_EQ(links.HitTest(80, top), -1);
}

TEST(LinkScan, TheColumnAfterAMatchIsPassedOver) {
  // "123456" at 3-8 stops at the "w" of 9, which is passed over: 10 is "ww.".
  const ScanPage page = MakeScanPage({{3, "123456www.x.y"}});
  CLinkCollection both({&CLinkPhoneNumber::Create, &CLinkURL::Create});
  both.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(both.Count(), 1u);
  EXPECT_EQ(Found(both.At(0)), "123456");
  // Without the phone detector the 'w' at byte 9 is offered and the URL is found from there.
  CLinkCollection web({&CLinkURL::Create});
  web.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(web.Count(), 1u);
  EXPECT_EQ(Found(web.At(0)), "www.x.y");
}

TEST(LinkScan, TheHeaderAndRow24TextAreNeverScanned) {
  // Both rows hold text that row 5 would turn into two links.
  const ScanPage page = MakeScanPage({{0, "100 www.bbc.co.uk"}, {24, "100 www.bbc.co.uk"}});
  CLinkCollection links(AllTextDetectors());
  links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  EXPECT_EQ(links.Count(), 0u);
}

// ---- activation, menu items, drawing, focus ----

// A collection with two FastText links (red to 200, green inert) from a
// generated X/27/0 packet, and a page-number link found on row 2.
struct LinkedPage {
  // The factory list holds only the page detector, so "P250" is the one text link. It lands at
  // At(0), ahead of the two FastText links at At(1) (red) and At(2) (inert).
  LinkedPage() : links({&CLinkPage::Create}) {
    ScanPage page = MakeScanPage({{2, "P250"}, {24, "\x01News\x02Sport"}});
    std::array<gen::PageLink, 6> descriptors{};
    // Only descriptors 0 and 2 are set; the rest stay zero.
    descriptors[0] = {2, 0x00, gen::kNoSubcode};
    descriptors[2] = {3, 0x00, gen::kNoSubcode};
    const gen::Packet packet = gen::LinkPacket(1, descriptors);
    // The packet goes into the record, not the decoded text, because FastText links come from the
    // raw packet.
    std::copy(packet.begin(), packet.end(), page.record.FastText[0]);
    links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  }
  CLinkCollection links;
};

TEST(LinkActivation, PagesPostGotoPageAndAnInertLinkOrABadIndexDoNothing) {
  LinkedPage page;
  ASSERT_EQ(page.links.Count(), 3u);
  ASSERT_EQ(page.links.FastTextCount(), 2u);
  RecordingWindow window;
  // Link 0 is the P250 page link and posts the first goto; the red FastText link posts the second.
  // The inert link returns true yet posts nothing, so exactly two gotos are recorded.
  EXPECT_TRUE(page.links.Activate(window, 0));
  EXPECT_TRUE(page.links.ActivateFastText(window, 0));
  EXPECT_TRUE(page.links.ActivateFastText(window, 1)) << "the inert link is still a link";
  // Index 2 is past the two FastText links.
  EXPECT_FALSE(page.links.ActivateFastText(window, 2));
  EXPECT_FALSE(page.links.Activate(window, 3));
  EXPECT_FALSE(page.links.Activate(window, -1));
  EXPECT_EQ(window.gotos, (std::vector<uint32_t>{0x5002FF, 0x0002FF}));
}

TEST(LinkActivation, OutsideProgramsGetTheAddressTheURLAndTheNumber) {
  // "4468" on row 2 is not joined to the number ending row 1 and is too short alone, so there are
  // three links, not four.
  const ScanPage page = MakeScanPage({{1, "a@b.com www.c.de 0171 580"}, {2, "4468"}});
  CLinkCollection links(AllTextDetectors());
  links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(links.Count(), 3u);
  RecordingWindow window;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(links.Activate(window, i));
  EXPECT_EQ(window.opened, (std::vector<std::string>{"mail a@b.com", "web www.c.de"}));
  EXPECT_EQ(window.dialled, (std::vector<std::string>{"0171 580"}));
  // MenuEntry gives a verb and a subject per link, and an empty optional past the last index.
  EXPECT_EQ(links.MenuEntry(0)->verb, LinkMenuVerb::SendEmail);
  EXPECT_EQ(links.MenuEntry(1)->subject, "www.c.de");
  EXPECT_EQ(links.MenuEntry(2)->verb, LinkMenuVerb::Dial);
  EXPECT_FALSE(links.MenuEntry(3).has_value());
}

// The dial confirmation is modal: a render meanwhile clears the collection,
// and the number being dialled must outlive it.
TEST(LinkActivation, ADialledNumberOutlivesARenderDuringTheConfirmation) {
  const ScanPage page = MakeScanPage({{1, "Tel 0171 580 4468"}});
  CLinkCollection links(AllTextDetectors());
  links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(links.Count(), 1u);
  // Its Dial clears the very collection whose Activate is running, so the number must already be
  // held apart from the link.
  class RenderingWindow final : public LinkWindow {
   public:
    explicit RenderingWindow(CLinkCollection& links) : m_links(links) {}
    void PostGotoPage(uint32_t) override {}
    void OpenMail(const std::string&) override {}
    void OpenWebAddress(const std::string&) override {}
    void Dial(const std::string& number) override {
      m_links.Clear();
      dialled = number;
    }
    void Invalidate(const PixelRect&) override {}
    std::string dialled;

   private:
    CLinkCollection& m_links;
  } window(links);
  EXPECT_TRUE(links.Activate(window, 0));
  EXPECT_EQ(window.dialled, "0171 580 4468");
  // The clear made inside Dial stands after Activate returns.
  EXPECT_EQ(links.Count(), 0u);
}

TEST(LinkDrawing, OnlyAHoveredOrFocusedLinkIsUnderlinedInItsColour) {
  LinkedPage page;
  RecordingPainter painter;
  // Offsets of 5 and 5 shift everything drawn; with no hover and no focus, nothing is filled.
  page.links.DrawAll(painter, 5, 5);
  EXPECT_TRUE(painter.fills.empty());

  page.links.SetHover(0, true);
  // Index 2 is the inert FastText link.
  page.links.SetHover(2, true);  // inert FastText link: never drawn
  page.links.SetHover(7, true);  // no such link
  RecordingWindow window;
  // Focus on link 1, the red FastText link, underlines it without any hover.
  page.links.SetFocusIndex(window, 5, 5, 1);
  page.links.DrawAll(painter, 5, 5);
  const PixelRect red = page.links.At(1).Rect();
  const int32_t top2 = 2 * kRowHeight;
  ASSERT_EQ(painter.fills.size(), 2u);
  // The underline is one pixel high, two pixels above the rect's bottom, shifted by the offsets.
  // For the page link at bytes 4-6 on row 2 (x 10-40) that gives x 15-45 and y 40 + 5 + 18. Its
  // colour is 7 because no colour byte precedes it.
  EXPECT_EQ(painter.fills[0].first, (PixelRect{15, top2 + 5 + 18, 45, top2 + 5 + 19}));
  EXPECT_EQ(painter.fills[0].second, kTeletextColours[7]);
  EXPECT_EQ(painter.fills[1].first, (PixelRect{red.left + 5, red.bottom + 3, red.right + 5, red.bottom + 4}));
  EXPECT_EQ(painter.fills[1].second, kTeletextColours[1]);
  ASSERT_EQ(painter.focusRects.size(), 1u);
  // The focus rectangle is the link grown by one pixel on each side, then shifted by the offsets.
  EXPECT_EQ(painter.focusRects[0], (PixelRect{red.left + 4, red.top + 4, red.right + 6, red.bottom + 6}));
}

TEST(LinkFocus, TabAndShiftTabGoRoundTheLinks) {
  LinkedPage page;
  RecordingWindow window;
  EXPECT_EQ(page.links.GetFocusIndex(), -1);
  // Pairs of index asked and index focused over three links. -1 gives the last link, 3 (the count)
  // gives the first, 1 stays 1, and both 5 and -2 give the last.
  const std::vector<std::pair<int, int>> steps{{-1, 2}, {3, 0}, {1, 1}, {5, 2}, {-2, 2}};
  for (const auto& [asked, focused] : steps) {
    SCOPED_TRACE(asked);
    page.links.SetFocusIndex(window, 0, 0, asked);
    EXPECT_EQ(page.links.GetFocusIndex(), focused);
    // Only the focused link reports Focused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page.links.At(static_cast<size_t>(i)).Focused(), i == focused);
  }
  // Every change repaints the old link and the new, grown for the focus rectangle.
  const PixelRect& rect = page.links.At(2).Rect();
  // The repaint is two pixels wider on each side than the link, enough to cover the focus
  // rectangle drawn one pixel outside it.
  EXPECT_EQ(window.invalidated.back(), (PixelRect{rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2}));
  EXPECT_EQ(window.invalidated.size(), 9u);
  // Clear drops the focus too, and with no links any focus request leaves it at -1.
  page.links.Clear();
  EXPECT_EQ(page.links.GetFocusIndex(), -1);
  page.links.SetFocusIndex(window, 0, 0, 0);
  EXPECT_EQ(page.links.GetFocusIndex(), -1);
}

TEST(LinkItem, ReferencesKeepALinkAfterTheCollectionLetsGo) {
  // Create hands back one reference. AddRef and Release return the count after the change.
  CLinkItem* link = CLinkURL::Create();
  EXPECT_EQ(link->AddRef(), 2u);
  EXPECT_EQ(link->Release(), 1u);
  EXPECT_EQ(link->AddRef(), 2u);
  EXPECT_EQ(link->Release(), 1u);
  EXPECT_EQ(link->Release(), 0u);
}

// ---- any bytes ----

// Every link lies inside the page and FastText gives at most four.
void ExpectLinksInside(const CLinkCollection& links, int32_t width, int32_t height) {
  // Each rect must be non-inverted and lie within 0 to width and 0 to height.
  EXPECT_LE(links.FastTextCount(), 4u);
  for (size_t i = 0; i < links.Count(); ++i) {
    const PixelRect& r = links.At(i).Rect();
    SCOPED_TRACE(i);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width &&
                r.bottom <= height)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(LinkBadInput, RandomFastTextPacketsAndRowsStayOnThePage) {
  // A fixed seed makes every run feed the same 2000 pages.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> byte(0, 255);
  const CellGrid grid = EvenGrid();
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    PageRecord record, decoded;
    ClearPageRecord(record);
    ClearPageRecord(decoded);
    // Random bytes go into the FastText packet, into row 24 and into one of rows 1-23, picked by
    // round % 23.
    for (auto* row : {record.FastText[0], decoded.Display[23], decoded.Display[round % 23]})
      for (int i = 0; i < kPacketSize; ++i) row[i] = static_cast<uint8_t>(byte(random));
    if (round % 2) record.FastText[0][0] = 0x15;  // never an empty packet
    CLinkCollection links(AllTextDetectors());
    links.Scan(record, decoded, kPageCells, grid);
    // The grid spans 39 columns by 25 rows of these sizes.
    ExpectLinksInside(links, 39 * kColumnWidth, 25 * kRowHeight);
  }
}

// Feeds a recording through the engine and scans every subpage rendered at
// the page window's size, with every detector, and its undecoded row 24.
void ScanArchive(const std::string& path) {
  // Each subpage is rendered, then scanned with the render's own decoded text and cell grid. Then
  // row 24's raw bytes are parsed again for FastText alone, at x offset 0.
  RecordingEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  FeedInFrames(engine, ReadT42(path), 20);
  int scanned = 0, withFastText = 0;
  for (const render::CachedPageKey key : render::CachedPageList(engine, 0)) {
    for (const render::CachedSubPage& cached : render::CachedSubPages(engine, 0, key)) {
      const PageRecord& page = cached.record;
      SCOPED_TRACE(testing::Message() << "page " << render::PageKeyName(key) << " slot " << cached.index);
      const auto r = Render(page);
      ASSERT_TRUE(r->drawn);
      CLinkCollection links(AllTextDetectors());
      links.Scan(page, r->Link().decodedText, kPageCells, r->Link().grid);
      ExpectLinksInside(links, kPageWidth, kPageHeight);
      CLinkCollection raw({});
      raw.ParseFastText(page.Display[23], page.FastText[0], 0, r->Link().grid.columnWidths, kRowHeight);
      ExpectLinksInside(raw, kPageWidth, kPageHeight);
      // Pages with a FastText packet are only counted and reported as a property, not asserted.
      withFastText += !IsRowEmpty(page.FastText[0]);
      ++scanned;
    }
  }
  // A recording that yields few subpages fails here, so a scan cannot pass by seeing almost
  // nothing.
  EXPECT_GT(scanned, 100) << "subpages scanned";
  testing::Test::RecordProperty("withFastText", withFastText);
}

TEST(LinkArchive, EveryBbc2PageScansWithoutFault) {
  // The macro names `path` for the shared recording before it is scanned.
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  ScanArchive(path);
}

TEST(LinkArchive, EveryItvPageScansWithoutFault) {
  // Same check on a second recording, whose pages are laid out differently.
  TTX_REQUIRE_SHARED_DATA(path, "t42/ITV-19890114-sq.t42");
  ScanArchive(path);
}

}  // namespace
}  // namespace ttxtest

// Recordings into the export: telling stations apart by their 8/30
// packets, reading each kind of recording, and a real recording drawn as
// HTML, whose pages must carry exactly the text the cache holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "CachedPages.h"
#include "EngineTestSupport.h"
#include "PageExport.h"
#include "PageWriter.h"
#include "PageRenderer.h"
#include "PageText.h"
#include "ServiceLoader.h"
#include "StationChoice.h"
#include "StationTracker.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using namespace ttx;
using namespace ttx::render;

// Packet 8/30 format 1 carrying network code `network` and status display
// `status`.
Packet ServiceData(uint16_t network, std::string_view status = "STATION", int designation = 0) {
  Packet p = ServicePacket(0, 30, designation);
  p[9] = static_cast<uint8_t>(network >> 8);
  p[10] = static_cast<uint8_t>(network);
  for (int i = 22; i < kPacketSize; ++i) {
    const size_t at = static_cast<size_t>(i - 22);
    p[i] = WithOddParity(at < status.size() ? static_cast<uint8_t>(status[at]) : ' ');
  }
  return p;
}

// A fresh folder or file name in the temporary folder, apart from other
// runs of the same test.
std::string ScratchPath(const std::string& name) {
  const std::string path = ScratchFile(name + "-" + std::to_string(std::random_device{}()));
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  return path;
}

void WritePackets(const std::string& path, const std::vector<Packet>& packets) {
  std::ofstream out(path, std::ios::binary);
  for (const Packet& p : packets) out.write(reinterpret_cast<const char*>(p.data()), kPacketSize);
}

// ---- Stations ------------------------------------------------------------------------

struct TrackerStep {
  Packet packet;
  int station;  // expected after the packet
};

struct TrackerCase {
  const char* name;
  std::vector<TrackerStep> steps;
  size_t stations;
};

Packet Damaged(Packet p) {
  p[2] ^= 0x03;  // two bit errors in the designation code: beyond correction
  return p;
}

class StationTracking : public testing::TestWithParam<TrackerCase> {};

TEST_P(StationTracking, ACodeCountsOnceConfirmedAndAKnownCodeReturnsToItsStation) {
  CStationTracker tracker;
  const auto& steps = GetParam().steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "packet " << i);
    EXPECT_EQ(tracker.Take(steps[i].packet.data()), steps[i].station);
    EXPECT_EQ(tracker.Current(), steps[i].station);
  }
  EXPECT_EQ(tracker.Stations().size(), GetParam().stations);
}

const Packet kRow = DisplayRow(1, 1, "TEXT");
const Packet kA = ServiceData(0x2C7F, "BBC1 CEEFAX");
const Packet kB = ServiceData(0x1234, "OTHER");

INSTANTIATE_TEST_SUITE_P(
    Cases, StationTracking,
    testing::Values(
        TrackerCase{"NoServiceData", {{kRow, 0}, {kRow, 0}}, 1},
        TrackerCase{"OneStation", {{kRow, 0}, {kA, 0}, {kA, 0}, {kRow, 0}, {kA, 0}}, 1},
        TrackerCase{"ChangeNeedsTwoPackets", {{kA, 0}, {kA, 0}, {kB, 0}, {kB, 1}, {kRow, 1}}, 2},
        TrackerCase{"BackToTheFirst", {{kA, 0}, {kA, 0}, {kB, 0}, {kB, 1}, {kA, 1}, {kA, 0}}, 2},
        TrackerCase{"AlternatingNeverConfirms", {{kA, 0}, {kA, 0}, {kB, 0}, {kA, 0}, {kB, 0}, {kA, 0}}, 1},
        TrackerCase{"DamagedPacketsIgnored", {{kA, 0}, {kA, 0}, {Damaged(kB), 0}, {Damaged(kB), 0}}, 1},
        TrackerCase{"Format2Ignored",
                    {{kA, 0}, {kA, 0}, {ServiceData(0x1234, "", 2), 0}, {ServiceData(0x1234, "", 2), 0}}, 1}),
    CaseName());

TEST(StationTracking, FirstStationTakesTheFirstConfirmedCodeAndItsStatusDisplay) {
  CStationTracker tracker;
  tracker.Take(kRow.data());
  EXPECT_FALSE(tracker.Stations()[0].identified);
  tracker.Take(kA.data());
  tracker.Take(kA.data());
  ASSERT_EQ(tracker.Stations().size(), 1u);
  EXPECT_TRUE(tracker.Stations()[0].identified);
  EXPECT_EQ(tracker.Stations()[0].networkId, 0x2C7F);
  EXPECT_EQ(tracker.Stations()[0].statusDisplay, "BBC1 CEEFAX");
}

// Two services one after the other, as a retuned capture records them:
// each lands in its own cache, and the larger is drawn unless asked.
TEST(ServiceLoading, TwoStationsInOneRecordingGetACacheEach) {
  std::vector<Packet> packets;
  auto page = [&packets](int magazine, int number, const std::string& text) {
    for (const Packet& p : PagePackets({.magazine = magazine, .page = number}, {{1, text}})) packets.push_back(p);
  };
  packets.push_back(kA);
  packets.push_back(kA);
  page(1, 0x00, "FIRST 100");
  page(1, 0x01, "FIRST 101");
  page(1, 0x02, "FIRST 102");
  packets.push_back(kB);
  packets.push_back(kB);
  page(2, 0x00, "SECOND 200");
  const std::string path = ScratchPath("two-stations") + ".t42";
  WritePackets(path, packets);

  CUnwatchedEvents events;
  TeletextEngine engine(events);
  LoadedService service;
  std::string error;
  {
    CArchiveReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    EXPECT_EQ(reader.Kind(), ArchiveKind::T42);
    ASSERT_TRUE(LoadService(reader, engine, &service, &error)) << error;
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);

  EXPECT_EQ(service.packets, packets.size());
  ASSERT_EQ(service.stations.size(), 2u);
  EXPECT_EQ(service.stations[0].identity.networkId, 0x2C7F);
  EXPECT_EQ(service.stations[1].identity.networkId, 0x1234);
  // The last page of each station is ended: by the change for the first,
  // by the end of the recording for the second.
  EXPECT_EQ(service.stations[0].pages, 3);
  EXPECT_EQ(service.stations[1].pages, 1);
  PageRecord record;
  uint8_t subPage = 0;
  ASSERT_EQ(engine.GetTeletextPage(1, 2, 0x00, subPage, record, -1), EngineResult::Ok);
  EXPECT_EQ(RowText(record.Display[0]), Padded("SECOND 200"));
  subPage = 0;
  EXPECT_EQ(engine.GetTeletextPage(0, 2, 0x00, subPage, record, -1), EngineResult::NotFound);

  StationChoice choice;
  ASSERT_TRUE(ChooseStation(service, 0, &choice, &error)) << error;
  EXPECT_EQ(choice.channel, 0) << "the station with the most pages";
  ASSERT_EQ(choice.notes.size(), 4u);
  EXPECT_EQ(choice.notes[1], "  station 1 (network 2C7F, \"BBC1 CEEFAX\"): 3 pages");
  ASSERT_TRUE(ChooseStation(service, 2, &choice, &error)) << error;
  EXPECT_EQ(choice.channel, 1);
  EXPECT_FALSE(ChooseStation(service, 3, &choice, &error));
  EXPECT_EQ(error, "there is no station 3: the recording holds 2");
}

// ---- Kinds of recording ------------------------------------------------------------------

TEST(ArchiveReading, RawVbiFramesAreSlicedFieldByField) {
  TTX_REQUIRE_SHARED_DATA(path, "vbi/00000070.vbi");
  CArchiveReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  EXPECT_EQ(reader.Kind(), ArchiveKind::VbiCapture);
  const auto frame = std::make_unique<DumpFrame>();
  int fields = 0, packets = 0, rows = 0;
  while (reader.Next(*frame, &rows, &error)) {
    ++fields;
    EXPECT_LE(rows, 16);
    packets += rows;
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(fields, 2) << "one frame of two fields, read once";
  EXPECT_GT(packets, 0);
  EXPECT_EQ(reader.Position(), reader.Size());
}

TEST(ArchiveReading, RefusesWhatItCannotTellOrRead) {
  const std::string folder = ScratchPath("kinds");
  std::filesystem::create_directories(folder);
  const auto file = [&folder](const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  struct Case {
    std::string path;
    std::string error;  // a part of the message
  };
  const Case cases[] = {
      {file("notes.txt", "hello"), "holds: a dump file starts with \"QORTTXDUMP\""},
      {file("old.dump", "QORTTXDUMQ"), "cannot tell what"},
      {file("empty.t42", ""), "the archive is empty"},
      {file("cut.T42", std::string(50, 'x')), "size 50 is not a multiple of 42"},
      {file("short.vbi", std::string(1000, '\0')), "holds no whole frame"},
      {(std::filesystem::path(folder) / "missing.t42").string(), "cannot open"},
      {folder, "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CArchiveReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(c.path, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// ---- A real recording as HTML ------------------------------------------------------------

// The characters of a UTF-8 line, one per cell.
std::u32string Cells(const std::string& utf8) {
  std::u32string cells;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) c = c << 6 | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    cells.push_back(c);
    i += static_cast<size_t>(more) + 1;
  }
  return cells;
}

char32_t Unescape(const std::string& html) {
  if (html == "&lt;") return U'<';
  if (html == "&gt;") return U'>';
  if (html == "&amp;") return U'&';
  if (html == "&quot;") return U'"';
  if (html.rfind("&#x", 0) == 0) return static_cast<char32_t>(std::stoul(html.substr(3), nullptr, 16));
  return Cells(html).at(0);
}

// The characters a drawn subpage box carries, by row 0-24 and display
// column 0-39 (0: no character drawn there), read back from the run
// elements' positions.
using TextGrid = std::array<std::array<char32_t, 40>, 25>;

// The integer after `key` at or after `from`.
int NumberAfter(const std::string& text, const std::string& key, size_t from) {
  const size_t at = text.find(key, from);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size()));
}

// The text between `open` (from `*at`) and `close`; *at moves past `close`.
// false when `open` is not there.
bool Between(const std::string& text, const std::string& open, const std::string& close, size_t* at,
             std::string* inner) {
  const size_t start = text.find(open, *at);
  if (start == std::string::npos) return false;
  const size_t end = text.find(close, start + open.size());
  if (end == std::string::npos) return false;
  *inner = text.substr(start + open.size(), end - start - open.size());
  *at = end + close.size();
  return true;
}

TextGrid GridOf(const std::string& box, int cellWidth, int cellHeight) {
  TextGrid grid{};
  std::string run;
  for (size_t at = 0; Between(box, "<span class=\"run", "</span>", &at, &run);) {
    int x = NumberAfter(run, "left:", 0);
    const int row = NumberAfter(run, "top:", 0) / cellHeight;
    std::string cell;
    for (size_t c = run.find("\">"); Between(run, "<s", "</s>", &c, &cell);) {
      const size_t close = cell.find('>');
      const int column = x / cellWidth + 1;  // the box starts at display column 1
      if (row < 0 || row >= 25 || column < 1 || column >= 40) {
        ADD_FAILURE() << "a character drawn outside the grid at x " << x << ", row " << row;
        return grid;
      }
      grid[static_cast<size_t>(row)][static_cast<size_t>(column)] = Unescape(cell.substr(close + 1));
      const int width = NumberAfter(cell.substr(0, close), "width:", 0);
      x += width > 0 ? width : cellWidth;
    }
  }
  return grid;
}

// The page text as the console client prints it, as cells by row.
std::array<std::u32string, 25> TextCells(const PageRecord& page) {
  std::array<std::u32string, 25> rows;
  rows[0] = Cells(tools::HeaderRowText(page.Header, {}));
  const int option = tools::NationalOption(page.Header);
  for (int row = 1; row <= 24; ++row) rows[row] = Cells(tools::DisplayRowText(page.Display[row - 1], option, {}));
  return rows;
}

// Rows under a double-height row are not drawn.
std::array<bool, 25> RowsUnderDoubleHeight(const PageRecord& page) {
  std::array<bool, 25> hidden{};
  for (int row = 0; row < 24; ++row) {
    const uint8_t* bytes = row == 0 ? page.Header : page.Display[row - 1];
    if (hidden[row]) continue;
    for (int i = 2; i < kPacketSize; ++i) hidden[row + 1] |= (bytes[i] & 0x7F) == 0x0D;
  }
  return hidden;
}

// Every character drawn is the one the page text has in that cell, and
// every letter, digit or sign of the page text is drawn, except where the
// page hides it: rows under double height, boxed pages, suppressed header
// or inhibited display, display column 0, the header's control bytes, and
// the English page's 0x60 drawn as a bar rather than a glyph.
void ExpectSameText(const PageRecord& page, const std::string& box, const PageLayout& layout) {
  const TextGrid drawn = GridOf(box, layout.cellWidth, layout.cellHeight);
  const std::array<std::u32string, 25> text = TextCells(page);
  const std::array<bool, 25> underDouble = RowsUnderDoubleHeight(page);
  const EnhancementTable enhancements = BuildEnhancementTable(page, false);
  const bool boxed = HeaderHasControl(page.Header, Control::C5) || HeaderHasControl(page.Header, Control::C6);
  const bool english = tools::NationalOption(page.Header) == 0;
  for (int row = 0; row < 25; ++row) {
    const bool hiddenRow = underDouble[row] || boxed ||
                           HeaderHasControl(page.Header, row == 0 ? Control::C7 : Control::C10);
    for (int column = 1; column < 40; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      const char32_t had = static_cast<size_t>(column) < text[row].size() ? text[row][column] : U' ';
      const char32_t want = row == 0 && column < 8 ? U' ' : had == U'\u25A0' ? U'\u2588' : had;
      const char32_t got = drawn[row][column];
      const char16_t enhanced = enhancements[static_cast<size_t>(row * 40 + column)];
      if (got != 0) {
        EXPECT_TRUE(got == want || (enhanced > 0x20 && got == enhanced))
            << "drawn U+" << std::hex << static_cast<uint32_t>(got) << ", text U+" << static_cast<uint32_t>(want);
      } else {
        const bool shown = want != U' ' && want != U'\u2592' && !(english && want == U'\u2014');
        EXPECT_FALSE(shown && !hiddenRow) << "text U+" << std::hex << static_cast<uint32_t>(want) << " not drawn";
      }
    }
  }
}

// The boxes of a page file by subpage index.
std::map<int, std::string> SubPageBoxes(const std::string& html) {
  std::map<int, std::string> boxes;
  std::string section;
  for (size_t at = 0; Between(html, "<section id=\"s", "</section>", &at, &section);) {
    const size_t box = section.find("<div class=\"page\"");
    if (box != std::string::npos) boxes[std::stoi(section) - 1] = section.substr(box);
  }
  return boxes;
}

TEST(HtmlExportOfRecording, OneFilePerCachedPageCarryingTheCachedText) {
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  const std::string folder = ScratchPath("bbc2-html");

  // The export as ttxrender --html makes it.
  CArchiveReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  CUnwatchedEvents exportEvents;
  TeletextEngine exportEngine(exportEvents);
  LoadedService service;
  ASSERT_TRUE(LoadService(reader, exportEngine, &service, &error)) << error;
  ASSERT_EQ(service.stations.size(), 1u);
  const PageLayout layout;
  PageExportResult result;
  ASSERT_TRUE(ExportPages(exportEngine, 0, folder, *MakeHtmlPageWriter(layout), "BBC2", {"Pages", {}}, &result,
                          &error))
      << error;

  // The cache as the engine fills it from the same packets, every page
  // ended by a time-filling header of its magazine.
  RecordingEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  FeedInFrames(engine, ReadT42(path), 20);
  for (int magazine = 0; magazine < 8; ++magazine) Feed(engine, {TimeFiller(magazine)});

  std::set<std::string> expectedFiles{"index.html"};
  int subPages = 0;
  for (const CachedPageKey key : CachedPageList(engine, 0)) {
    const std::string name = PageKeyName(key);
    SCOPED_TRACE("page " + name);
    expectedFiles.insert(name + ".html");
    const std::map<int, std::string> boxes = SubPageBoxes(ReadWholeFile(folder + "/" + name + ".html"));
    std::set<int> cachedIndexes;
    for (const CachedSubPage& cached : CachedSubPages(engine, 0, key)) {
      SCOPED_TRACE(testing::Message() << "subpage index " << cached.index);
      cachedIndexes.insert(cached.index);
      const auto box = boxes.find(cached.index);
      ASSERT_NE(box, boxes.end());
      ExpectSameText(cached.record, box->second, layout);
      ++subPages;
      if (HasFailure()) return;  // one page's worth of failures says enough
    }
    std::set<int> fileIndexes;
    for (const auto& [index, box] : boxes) fileIndexes.insert(index);
    EXPECT_EQ(fileIndexes, cachedIndexes);
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(result.pages + 1, static_cast<int>(files.size()));
  EXPECT_EQ(result.subPages, subPages);
  EXPECT_GT(result.pages, 100);

  const std::string index = ReadWholeFile(folder + "/index.html");
  EXPECT_NE(index.find("<td><a href=\"200.html\">200</a></td><td>1</td><td class=\"text\">CEEFAX 200  Tue 29 May"),
            std::string::npos);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace ttxtest

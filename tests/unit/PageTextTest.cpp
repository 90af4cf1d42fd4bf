// Pages as text: parity, spacing attributes, mosaics, concealment, the
// national option subsets and the header label, row by row and as a page;
// and the gate that thins out header lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "IntervalGate.h"
#include "PacketCoding.h"
#include "PageRecord.h"
#include "PageText.h"

namespace {

using ttx::tools::PageTextOptions;
using Packet = std::array<uint8_t, ttx::kPacketSize>;

// Byte 0 carries the magazine in bits 0-2 and the row's low bit in bit 3, and byte 1 carries the
// rest of the row, each Hamming 8/4 coded; row 25 of magazine 1 gives nibbles 9 and 12.
Packet Addressed(int magazine, int row) {
  Packet packet{};
  packet[0] = ttx::Hamming84Encode((magazine & 7) | (row & 1) << 3);
  packet[1] = ttx::Hamming84Encode(row >> 1);
  return packet;
}

// Display row `row` with `text` (7-bit codes, padded with spaces), odd parity.
Packet TextRow(int row, const std::string& text) {
  // Rows are always sent as magazine 1; the 40 text bytes start at offset 2, after the two address
  // bytes.
  Packet packet = Addressed(1, row);
  for (int i = 0; i < 40; ++i) {
    const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
    packet[static_cast<size_t>(2 + i)] = ttx::WithOddParity(c);
  }
  return packet;
}

// A header of `magazine`/`page` in national option `option`, odd parity text.
Packet HeaderRow(int magazine, int page, int option, const std::string& text) {
  Packet packet = Addressed(magazine, 0);
  // The nibbles are page units, page tens, five zero nibbles, then the option bits in reverse
  // order: bit 2 goes to bit 1, bit 1 to bit 2 and bit 0 to bit 3, so option 1 gives 8 and option
  // 4 gives 2.
  const int nibbles[8] = {page & 0xF, page >> 4, 0, 0, 0, 0, 0,
                          (option >> 2 & 1) << 1 | (option >> 1 & 1) << 2 | (option & 1) << 3};
  for (int i = 0; i < 8; ++i) packet[static_cast<size_t>(2 + i)] = ttx::Hamming84Encode(nibbles[i]);
  // Header text is only 32 bytes, at offsets 10 to 41, after the eight coded nibbles.
  for (int i = 0; i < 32; ++i) {
    const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
    packet[static_cast<size_t>(10 + i)] = ttx::WithOddParity(c);
  }
  return packet;
}

struct RowCase {
  const char* name;
  std::string codes;  // row text as 7-bit codes
  int option;
  bool alternate;
  bool reveal;
  std::string want;  // UTF-8
};

class DisplayRowTextTest : public testing::TestWithParam<RowCase> {};

// The '*' placeholder makes mosaic cells visible in the expected strings; the default placeholder
// is tested separately.
TEST_P(DisplayRowTextTest, ShowsTheRow) {
  const RowCase& c = GetParam();
  PageTextOptions options;
  options.alternateSet = c.alternate;
  options.reveal = c.reveal;
  options.mosaic = U'*';
  EXPECT_EQ(ttx::tools::DisplayRowText(TextRow(1, c.codes).data(), c.option, options), c.want);
}

// Codes below 0x20 show as spaces and trailing spaces are trimmed. 0x11, 0x12 and 0x17 switch to
// mosaics, where 0x40 to 0x5F still show as letters; the alpha colour 0x07 switches back, and 0x10
// switches nothing. Concealed text stays hidden to the row's end even after a colour code, unless
// reveal is set. With alternate, options 5 to 7 use other subsets while option 1 keeps its own.
const RowCase kRowCases[] = {
    {"PlainTextTrailingSpacesTrimmed", "Hello World", 0, false, false, "Hello World"},
    {"ControlCodesAreSpaces", "\x03Yellow\x01Red\x0D" "Big", 0, false, false, " Yellow Red Big"},
    {"MosaicsArePlaceholders", "\x17\x7F\x20\x23\x60x", 0, false, false, " * ***"},
    {"CapitalsBlastThroughMosaics", "\x12" "AB_@", 0, false, false, " AB#@"},
    {"AlphaColourEndsMosaics", "\x12#\x07#", 0, false, false, " * \u00A3"},
    {"MosaicBlackSwitchesNothing", "\x10#", 0, false, false, " \u00A3"},
    {"ConcealHidesToTheEndOfTheRow", "AB\x18" "CD\x02" "EF", 0, false, false, "AB"},
    {"RevealShowsConcealed", "AB\x18" "CD\x02" "EF", 0, false, true, "AB CD EF"},
    {"EnglishSubset", "#$@[\\]^_`{|}~", 0, false, false,
     "\u00A3$@\u2190\u00BD\u2192\u2191#\u2014\u00BC\u2551\u00BE\u00F7"},
    {"GermanSubset", "[\\]{|}~@`", 1, false, false, "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u00A7\u00B0"},
    {"SwedishSubset", "$@]`}~", 2, false, false, "\u00A4\u00C9\u00C5\u00E9\u00E5\u00FC"},
    {"ItalianSubset", "@[\\`{|}~", 3, false, false, "\u00E9\u00B0\u00E7\u00F9\u00E0\u00F2\u00E8\u00EC"},
    {"FrenchSubset", "#$@_`{|}~", 4, false, false, "\u00E9\u00EF\u00E0#\u00E8\u00E2\u00F4\u00FB\u00E7"},
    {"SpanishSubset", "#@[_`|", 5, false, false, "\u00E7\u00A1\u00E1\u00FA\u00BF\u00F1"},
    {"TurkishSubset", "#$@[_`", 6, false, false, "\u20A4\u011F\u0130\u015E\u011E\u0131"},
    {"GreekForOption7", "ABC<>?;", 7, false, false, "\u0391\u0392\u0393\u00AB\u00BB\u037E;"},
    {"SerbianAlternate", "@[\\]^_", 5, true, false, "\u010C\u0106\u017D\u0110\u0160\u00EB"},
    {"CzechAlternate", "$@[~", 6, true, false, "\u016F\u010D\u0165\u0161"},
    {"RumanianAlternate", "A@[_~", 7, true, false, "A\u0162\u00C2\u0131\u00EE"},
    {"AlternateKeepsOptions0To4", "[", 1, true, false, "\u00C4"},
    {"Code7FIsASolidBlock", "a\x7F", 0, false, false, "a\u25A0"},
};
// Case names become test-name suffixes, so each must be unique and use only letters, digits and
// underscores.
struct RowCaseName {
  std::string operator()(const testing::TestParamInfo<RowCase>& info) const { return info.param.name; }
};
INSTANTIATE_TEST_SUITE_P(Rows, DisplayRowTextTest, testing::ValuesIn(kRowCases), RowCaseName());

// 0x41 and 0xC2 both fail the odd-parity check, yet all three bytes decode, so bit 7 is dropped
// rather than the byte rejected.
TEST(PageTextTest, ParityBitIsStrippedWhateverTheParity) {
  Packet row = TextRow(2, "");
  row[2] = 'A';         // 0x41: even parity, sent without its parity bit
  row[3] = 0x80 | 'B';  // 0xC2: even parity as well
  row[4] = ttx::WithOddParity('C');
  EXPECT_EQ(ttx::tools::DisplayRowText(row.data(), 0, {}), "ABC");
}

// Both functions give an empty string for this packet, the header as well as the display row.
TEST(PageTextTest, EmptyRowIsAnEmptyLine) {
  Packet row{};
  std::memset(row.data() + 2, ttx::WithOddParity('X'), 40);  // text without an address: still empty
  EXPECT_EQ(ttx::tools::DisplayRowText(row.data(), 0, {}), "");
  EXPECT_EQ(ttx::tools::HeaderRowText(row.data(), {}), "");
}

// With the options left at their defaults, a mosaic cell shows as U+2592.
TEST(PageTextTest, DefaultMosaicPlaceholderIsAShadeBlock) {
  EXPECT_EQ(ttx::tools::DisplayRowText(TextRow(3, "\x11\x7F").data(), 0, {}), " \u2592");
}

// TextCharacter maps a single code. Option 7 without the alternate set gives Greek for letters but
// keeps '#'; with the alternate set, 'z' stays 'z'. 0x1F and 0x80 become spaces, and 0x7F comes
// back unchanged.
TEST(PageTextTest, CharactersOutsideTheSubsetsComeFromG0) {
  struct Case {
    int option;
    bool alternate;
    int code;
    char32_t want;
  } cases[] = {
      {0, false, 'A', U'A'},       {6, false, 'z', U'z'},        {7, true, 'z', U'z'},
      {7, false, 'z', U'\u03CA'},  {7, false, 0x52, U'\u03A2'},  {7, false, '#', U'#'},
      {0, false, 0x1F, U' '},      {0, false, 0x80, U' '},       {3, false, 0x7F, 0x7F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ttx::tools::TextCharacter(c.option, c.alternate, c.code)),
              static_cast<uint32_t>(c.want))
        << "option " << c.option << (c.alternate ? " alternate" : "") << " code 0x" << std::hex << c.code;
  }
}

// Checks that HeaderRow's bit placement and NationalOption agree for all eight options.
TEST(PageTextTest, NationalOptionComesFromC12ToC14) {
  for (int option = 0; option < 8; ++option) {
    EXPECT_EQ(ttx::tools::NationalOption(HeaderRow(1, 0x00, option, "").data()), option);
  }
}

// The text starts with 'P', the magazine digit with 0 shown as 8, the page in upper-case hex, then
// four spaces; an empty header text leaves just the number.
TEST(PageTextTest, HeaderShowsItsPageNumberThenItsText) {
  struct Case {
    int magazine, page, option;
    const char* text;
    const char* want;
  } cases[] = {
      {1, 0x00, 0, "CEEFAX 1 100", "P100    CEEFAX 1 100"},
      {0, 0xFE, 0, "MAG 8", "P8FE    MAG 8"},
      {2, 0x3A, 1, "[\\]", "P23A    \u00C4\u00D6\u00DC"},
      {1, 0x00, 0, "", "P100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ttx::tools::HeaderRowText(HeaderRow(c.magazine, c.page, c.option, c.text).data(), {}), c.want)
        << c.text;
  }
}

// Clearing bit 7 of every text byte must not change the output.
TEST(PageTextTest, RollingHeaderRowWithCleanedTextReadsTheSame) {
  Packet row = HeaderRow(3, 0x45, 0, "NEWS 345");
  for (int i = 10; i < 42; ++i) row[static_cast<size_t>(i)] &= 0x7F;  // as the server's rolling row
  EXPECT_EQ(ttx::tools::HeaderRowText(row.data(), {}), "P345    NEWS 345");
}

// Display[0] to Display[23] are rows 1 to 24; Display[24], which holds row 25, is not printed. The
// header's option 1 applies to the rows, so '~' becomes U+00DF. Numbered lines start with two
// digits and a space, and an empty row leaves only the number.
TEST(PageTextTest, PageHasHeaderAndTwentyFourRowsMissingOnesEmpty) {
  ttx::PageRecord page;
  ttx::ClearPageRecord(page);
  const Packet header = HeaderRow(1, 0x23, 1, "HEAD");
  std::memcpy(page.Header, header.data(), 42);
  const Packet row1 = TextRow(1, "Stra~e");
  const Packet row3 = TextRow(3, "THREE");
  const Packet row25 = TextRow(25, "NOT SHOWN");
  std::memcpy(page.Display[0], row1.data(), 42);
  std::memcpy(page.Display[2], row3.data(), 42);
  std::memcpy(page.Display[24], row25.data(), 42);

  PageTextOptions numbered;
  numbered.rowNumbers = true;
  std::string want = "00 P123    HEAD\n01 Stra\u00DFe\n02\n03 THREE\n";
  for (int row = 4; row <= 24; ++row) want += (row < 10 ? "0" : "") + std::to_string(row) + "\n";
  EXPECT_EQ(ttx::tools::PageText(page, numbered), want);

  const std::string plain = ttx::tools::PageText(page, {});
  EXPECT_EQ(plain.substr(0, plain.find("THREE") + 6), "P123    HEAD\nStra\u00DFe\n\nTHREE\n");
  // 25 lines: the header and 24 rows, each ending in a newline.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 25);
}

// Valid input is exactly three hex digits whose first digit is 1 to 8, where 8 stands for magazine
// 0. PageName gives the same digits in upper case, so lower-case input round-trips after toupper.
TEST(PageTextTest, PageNumbersAsUsersWriteThem) {
  struct Case {
    const char* text;
    bool valid;
    int magazine, page;
  } cases[] = {
      {"100", true, 1, 0x00}, {"899", true, 0, 0x99}, {"8fe", true, 0, 0xFE}, {"3A0", true, 3, 0xA0},
      {"000", false, 0, 0},   {"900", false, 0, 0},   {"10", false, 0, 0},    {"1000", false, 0, 0},
      {"1G0", false, 0, 0},   {"", false, 0, 0},      {"-10", false, 0, 0},   {"10 ", false, 0, 0},
  };
  for (const Case& c : cases) {
    int magazine = -1, page = -1;
    EXPECT_EQ(ttx::tools::ParsePageNumber(c.text, &magazine, &page), c.valid) << '"' << c.text << '"';
    if (!c.valid) continue;
    EXPECT_EQ(magazine, c.magazine) << c.text;
    EXPECT_EQ(page, c.page) << c.text;
    std::string upper = c.text;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ttx::tools::PageName(magazine, page), upper);
  }
}

// U+07FF is the largest two-byte code point, and U+1FB00 needs four bytes.
TEST(PageTextTest, Utf8Encoding) {
  struct Case {
    char32_t c;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {U'A', {0x41}},
      {U'\u00DF', {0xC3, 0x9F}},
      {U'\u07FF', {0xDF, 0xBF}},
      {U'\u2190', {0xE2, 0x86, 0x90}},
      {U'\U0001FB00', {0xF0, 0x9F, 0xAC, 0x80}},
  };
  for (const Case& c : cases) {
    std::string out;
    ttx::tools::AppendUtf8(out, c.c);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << "U+" << std::hex << static_cast<uint32_t>(c.c);
  }
}

// Calls at 0 and 1000 both pass, a full interval apart; 10, 999 and 1500 are blocked, and 2001
// passes once while its repeat is blocked. Interval 0 passes every call, even at the same time,
// and the first call passes whatever its time.
TEST(IntervalGateTest, PassesAtMostOncePerInterval) {
  struct Case {
    uint64_t interval;
    std::vector<uint64_t> times;
    std::vector<bool> passed;
  } cases[] = {
      {1000, {0, 10, 999, 1000, 1500, 2001, 2001}, {true, false, false, true, false, true, false}},
      {1000, {5000}, {true}},
      {0, {7, 7, 8}, {true, true, true}},
  };
  for (const Case& c : cases) {
    ttx::tools::CIntervalGate gate(c.interval);
    std::vector<bool> passed;
    for (uint64_t t : c.times) passed.push_back(gate.Pass(t));
    EXPECT_EQ(passed, c.passed) << "interval " << c.interval;
  }
}

}  // namespace

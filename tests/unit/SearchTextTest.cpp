// The text search: how a phrase splits into words, and which hit a subpage
// gives for each combination of flags.  Known cases first, then the fast
// matcher against a plain transcription of the rules over every byte value,
// every position of the text and seeded random pages and phrases.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "PacketCoding.h"
#include "PageRecord.h"
#include "SearchText.h"

namespace ttx {
// Lets gtest show a hit's position as a row and column of kPacketSize-byte rows.
void PrintTo(const SearchHit& hit, std::ostream* os) {
  *os << "{position " << hit.position << " (row " << hit.position / kPacketSize << " column "
      << hit.position % kPacketSize << "), length " << hit.length << "}";
}
}  // namespace ttx

namespace {

using namespace ttx;
using Hit = std::optional<SearchHit>;

// Labels a flag set in failure messages, such as "all+case+whole".
std::string FlagsText(const SearchFlags& f) {
  std::string text;
  text += f.matchAllWords ? "all" : "any";
  if (f.matchCase) text += "+case";
  if (f.matchWholeWord) text += "+whole";
  if (f.reportProgress) text += "+progress";
  return text;
}

// Shows bytes outside printable ASCII as \xHH, so a phrase holding 0xE9 prints as \xE9.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      text += c;
    } else {
      static const char kDigits[] = "0123456789ABCDEF";
      text += "\\x";
      text += kDigits[b >> 4];
      text += kDigits[b & 0xF];
    }
  }
  return text;
}

// ---- The reference: the rules, transcribed as plainly as they read ------------------

std::vector<std::string> ReferenceSplit(std::string_view phrase) {
  // Trims the ASCII whitespace at both ends, then splits on every byte outside 0x30 to 0x7A.
  const std::string_view space = " \t\n\v\f\r";
  const size_t first = phrase.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  phrase = phrase.substr(first, phrase.find_last_not_of(space) - first + 1);
  std::vector<std::string> words;
  std::string word;
  for (char c : phrase) {
    // Read through signed char, bytes 0x80 to 0xFF become negative, fall outside the range and
    // separate words.
    const int value = static_cast<signed char>(c);
    if (value >= 0x30 && value <= 0x7A) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Only ASCII letters count, so a digit or any other byte next to a match still leaves it a whole
// word.
bool ReferenceIsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position of the word in the text, or -1.
int ReferenceMatch(const uint8_t* text, const std::string& word, const SearchFlags& flags) {
  // Without case the word's bytes are ORed with 0x20, the same folding the text got. Comparison
  // stops at the end of the text, so a word running past the end never matches.
  const int length = static_cast<int>(word.size());
  auto w = [&](int j) {
    const auto c = static_cast<uint8_t>(word[static_cast<size_t>(j)]);
    return flags.matchCase ? c : static_cast<uint8_t>(c | 0x20);
  };
  for (int i = 0; i < kSearchTextSize; ++i) {
    // The first byte is checked before comparing the rest.
    if (text[i] != w(0)) continue;
    int j = 0;
    while (j < length && i + j < kSearchTextSize && w(j) == text[i + j]) ++j;
    if (j != length) continue;
    if (!flags.matchWholeWord) return i;
    // Both sides must be the text's edge or a non-letter. Otherwise the scan goes on to a later
    // occurrence.
    const bool before = i == 0 || !ReferenceIsLetter(text[i - 1]);
    const bool after = i + length == kSearchTextSize || !ReferenceIsLetter(text[i + length]);
    if (before && after) return i;
  }
  return -1;
}

// The searched text is the first kSearchTextSize bytes of the record, read in memory order across
// the rows.
Hit ReferenceSearch(const PageRecord& page, std::string_view phrase, const SearchFlags& flags) {
  const std::vector<std::string> words = ReferenceSplit(phrase);
  uint8_t text[kSearchTextSize];
  const auto* record = reinterpret_cast<const uint8_t*>(&page);
  for (int i = 0; i < kSearchTextSize; ++i) {
    uint8_t b = record[i];
    // With case only the parity bit is dropped. Without case, bit 7 is cleared and bit 5 set, so
    // 'N' (0x4E) and 0xCE both become 'n' (0x6E).
    b = flags.matchCase ? static_cast<uint8_t>(b & 0x7F) : static_cast<uint8_t>((b & 0x5F) | 0x20);
    // Only in case mode can a byte end below 0x20, so this turns its control bytes into spaces.
    if (b <= 0x20) b = 0x20;
    text[i] = b;
  }
  // With all words, the hit is the first phrase word found, not the earliest position, and the
  // first missing word ends the loop. With any word, the first word found gives a hit only under
  // reportProgress.
  size_t matched = 0;
  Hit firstMatch;
  for (const std::string& word : words) {
    const int position = ReferenceMatch(text, word, flags);
    if (position >= 0) {
      ++matched;
      if (!firstMatch) firstMatch = SearchHit{position, static_cast<int>(word.size())};
      if (!flags.matchAllWords) {
        if (flags.reportProgress) return firstMatch;
        return std::nullopt;
      }
    } else if (flags.matchAllWords) {
      break;
    }
  }
  // An empty phrase never gives a hit.
  if (flags.matchAllWords && !words.empty() && matched == words.size()) return firstMatch;
  return std::nullopt;
}

// ---- Pages ------------------------------------------------------------------------------

// A blank page: the cleared record, whose rows hold no letters.
PageRecord BlankPage() {
  // Starts from the cleared record so only the text put on it can match.
  PageRecord page;
  ClearPageRecord(page);
  return page;
}

// `text` with odd parity on display row `row` (1-25) from column `column`
// (0-39 after the two address bytes); row 0 is the header, bytes 0-41.
void Put(PageRecord& page, int row, int column, std::string_view text) {
  // Row 0 starts at byte 0; every other row skips its two address bytes first, so row 3 column 4
  // is byte 3 * kPacketSize + 6.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&page) + row * kPacketSize + (row == 0 ? 0 : 2) + column;
  for (char c : text) *bytes++ = WithOddParity(static_cast<uint8_t>(c));
}

// The same offset as Put, usable in the expected hits of constant cases.
constexpr int At(int row, int column) { return row * kPacketSize + (row == 0 ? 0 : 2) + column; }

// Names a parameterised case after its `name` field.
struct CaseName {
  // Turns each case's name into the suffix of its parameterised test name.
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& param) const {
    return param.param.name;
  }
};

// ---- Word splitting ------------------------------------------------------------------------

struct SplitCase {
  std::string name;
  std::string phrase;
  std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public testing::TestWithParam<SplitCase> {};

// The free function and the words CSearchText keeps must agree.
TEST_P(Split, GivesTheWords) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitSearchWords(c.phrase), c.words);
  EXPECT_EQ(CSearchText(c.phrase, {}).Words(), c.words);
}

// '=' and the punctuation from ':' to '`' lie inside 0x30 to 0x7A and stay in words. '{', '|',
// '}', '~', DEL and bytes from 0x80 upward split them.
INSTANTIATE_TEST_SUITE_P(
    Phrases, Split,
    testing::Values(SplitCase{"SpacesAroundNews", "  news  ", {"news"}},
                    SplitCase{"HyphenCommaSpace", "BBC-1, ITV", {"BBC", "1", "ITV"}},
                    SplitCase{"EqualsInsideAWord", "E=mc", {"E=mc"}},
                    SplitCase{"Empty", "", {}},
                    SplitCase{"OnlySpaces", " \t  ", {}},
                    SplitCase{"OnlySeparators", "-- , !", {}},
                    SplitCase{"NonAsciiSeparates", "caf\xE9 cr\xE8me", {"caf", "cr", "me"}},
                    SplitCase{"GuillemetsSeparate", "\xABnews\xBB", {"news"}},
                    SplitCase{"BracesBarTildeSeparate", "a{b|c}d~e", {"a", "b", "c", "d", "e"}},
                    SplitCase{"PunctuationInsideTheRange", ":;<=>?@[\\]^_`", {":;<=>?@[\\]^_`"}},
                    SplitCase{"ControlAndDeleteSeparate", "x\x7Fy\x01z", {"x", "y", "z"}},
                    SplitCase{"Boundaries_0_z", "/0z{", {"0z"}},
                    SplitCase{"TabsAndNewlines", "tab\tnew\nline", {"tab", "new", "line"}}),
    CaseName());

// Each byte value goes between 'a' and 'b': inside the range the phrase is one word, otherwise it
// splits into "a" and "b".
TEST(Split, EveryByteValueIsAWordByteOrASeparator) {
  for (int b = 0; b < 256; ++b) {
    const std::string phrase = std::string("a") + static_cast<char>(b) + "b";
    const bool inWord = b >= 0x30 && b <= 0x7A;
    const std::vector<std::string> want = inWord ? std::vector<std::string>{phrase} : std::vector<std::string>{"a", "b"};
    EXPECT_EQ(SplitSearchWords(phrase), want) << "byte 0x" << std::hex << b;
  }
}

// ---- Known pages ---------------------------------------------------------------------------

struct PageCase {
  std::string name;
  std::vector<std::pair<int, std::string>> rows;  // (row, text from column 0)
  std::string phrase;
  SearchFlags flags;
  Hit hit;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class KnownPage : public testing::TestWithParam<PageCase> {};

// Every case also goes through the reference, so the expected hits and the reference check each
// other.
TEST_P(KnownPage, GivesTheHit) {
  const PageCase& c = GetParam();
  PageRecord page = BlankPage();
  for (const auto& [row, text] : c.rows) Put(page, row, 0, text);
  EXPECT_EQ(CSearchText(c.phrase, c.flags).SearchPage(page), c.hit);
  EXPECT_EQ(ReferenceSearch(page, c.phrase, c.flags), c.hit) << "the reference disagrees with the case";
}

constexpr SearchFlags kAll{.matchAllWords = true};
constexpr SearchFlags kAllCase{.matchAllWords = true, .matchCase = true};
constexpr SearchFlags kAllWhole{.matchAllWords = true, .matchWholeWord = true};
constexpr SearchFlags kAny{};
constexpr SearchFlags kAnyProgress{.reportProgress = true};

// AnyWordPhraseOrder reports "rain" on row 2 although "sun" sits earlier on row 1, because phrase
// order decides. In NonAsciiSeparatesFound, 0xE7 splits the phrase into "gar" and "on", and the
// hit is "gar" at the start of "garage".
INSTANTIATE_TEST_SUITE_P(
    Pages, KnownPage,
    testing::Values(
        PageCase{"NewsFindsUpperCase", {{3, "TOP NEWS"}}, "news", kAll, SearchHit{At(3, 4), 4}},
        PageCase{"NewsFindsMixedCase", {{5, "News at six"}}, "news", kAll, SearchHit{At(5, 0), 4}},
        PageCase{"CaseSensitiveMisses", {{3, "TOP NEWS"}}, "News", kAllCase, std::nullopt},
        PageCase{"CaseSensitiveFinds", {{3, "NEWS"}, {4, "News"}}, "News", kAllCase, SearchHit{At(4, 0), 4}},
        PageCase{"FirstOccurrence", {{2, "rain"}, {9, "RAIN"}}, "Rain", kAll, SearchHit{At(2, 0), 4}},
        PageCase{"HeaderIsSearched", {{0, "  CEEFAX 101"}}, "ceefax", kAll, SearchHit{At(0, 2), 6}},
        PageCase{"InsideAWord", {{1, "London"}}, "on", kAll, SearchHit{At(1, 1), 2}},
        PageCase{"WholeWordNotInLondon", {{1, "London"}}, "on", kAllWhole, std::nullopt},
        PageCase{"WholeWordBeforeSpace", {{1, "London on air"}}, "on", kAllWhole, SearchHit{At(1, 7), 2}},
        PageCase{"WholeWordBeforeDigit", {{1, "London on2"}}, "on", kAllWhole, SearchHit{At(1, 7), 2}},
        PageCase{"WholeWordAtTheEnd", {{25, std::string(38, ' ') + "on"}}, "on", kAllWhole,
                 SearchHit{kSearchTextSize - 2, 2}},
        PageCase{"WholeWordAtTheStart", {{0, "on"}}, "on", kAllWhole, SearchHit{0, 2}},
        PageCase{"WholeWordAfterDigit", {{1, "4on"}}, "on", kAllWhole, SearchHit{At(1, 1), 2}},
        PageCase{"WholeWordNotBeforeLetter", {{1, "one"}}, "on", kAllWhole, std::nullopt},
        PageCase{"TooLongForTheEnd", {{25, std::string(38, ' ') + "ab"}}, "abc", kAll, std::nullopt},
        PageCase{"AllWordsBoth", {{2, "sun later"}, {7, "rain first"}}, "rain sun", kAll, SearchHit{At(7, 0), 4}},
        PageCase{"AllWordsOnlyRain", {{7, "rain first"}}, "rain sun", kAll, std::nullopt},
        PageCase{"AllWordsOnlySun", {{2, "sun later"}}, "rain sun", kAll, std::nullopt},
        PageCase{"AnyWordNeedsProgress", {{2, "sun"}}, "rain sun", kAny, std::nullopt},
        PageCase{"AnyWordWithProgress", {{2, "sun"}}, "rain sun", kAnyProgress, SearchHit{At(2, 0), 3}},
        PageCase{"AnyWordPhraseOrder", {{2, "rain"}, {1, "sun"}}, "rain sun", kAnyProgress, SearchHit{At(2, 0), 4}},
        PageCase{"AnyWordNone", {{2, "cloud"}}, "rain sun", kAnyProgress, std::nullopt},
        PageCase{"EmptyPhraseAll", {{2, "anything"}}, "", kAll, std::nullopt},
        PageCase{"EmptyPhraseAny", {{2, "anything"}}, "  ", kAnyProgress, std::nullopt},
        PageCase{"NonAsciiSeparates", {{4, "la gare"}}, "gar\xE7on", kAll, std::nullopt},
        PageCase{"NonAsciiSeparatesFound", {{4, "garage ON"}}, "gar\xE7on", kAll, SearchHit{At(4, 0), 3}}),
    CaseName());

// The text runs straight through the record, so a word can span the last byte of one row and the
// address byte of the next.
TEST(SearchText, MatchRunsFromOneRowIntoTheNext) {
  // The last byte of display row 1 and the first address byte of row 2.
  PageRecord page = BlankPage();
  page.Display[0][kPacketSize - 1] = WithOddParity('X');
  page.Display[1][0] = WithOddParity('Y');
  EXPECT_EQ(CSearchText("xy", kAll).SearchPage(page), (SearchHit{2 * kPacketSize - 1, 2}));
}

// With every byte an 'a', only a word spanning the whole text has an edge on both sides, so 1091
// letters fail as a whole word. One letter more than the text never matches.
TEST(SearchText, WordsAsLongAsTheText) {
  // Every byte of the text an 'a'.
  PageRecord page = BlankPage();
  std::memset(&page, WithOddParity('a'), kSearchTextSize);
  struct Case {
    int length;
    bool wholeWord;
    Hit hit;
  };
  const Case cases[] = {{1091, false, SearchHit{0, 1091}}, {1092, false, SearchHit{0, 1092}},
                        {1093, false, std::nullopt},      {1091, true, std::nullopt},
                        {1092, true, SearchHit{0, 1092}}, {1093, true, std::nullopt}};
  for (const Case& c : cases) {
    const SearchFlags flags{.matchAllWords = true, .matchWholeWord = c.wholeWord};
    EXPECT_EQ(CSearchText(std::string(static_cast<size_t>(c.length), 'A'), flags).SearchPage(page), c.hit)
        << c.length << " letters" << (c.wholeWord ? ", whole word" : "");
  }
}

// Worked examples: without case 0x40 becomes 0x60 '`' and 0x1A becomes 0x3A ':'. With case 0xC1
// becomes 'A', while 0xE1 stays 'a' and misses.
TEST(SearchText, TextIsPreparedByteByByte) {
  // Without case, (b & 0x5F) | 0x20: the control byte 0x10 reads as '0',
  // 0x7F and '_' as 0x7F, the parity bit never counts.  With case, b & 0x7F
  // and everything up to 0x20 is a space.
  struct Case {
    uint8_t textByte;
    const char* word;
    bool matchCase;
    bool found;
  };
  const Case cases[] = {{0x10, "0", false, true}, {0x10, "0", true, false}, {0x7F, "_", false, true},
                        {0x5F, "_", true, true},  {0x7F, "_", true, false}, {0xC1, "A", true, true},
                        {0xE1, "A", false, true}, {0xE1, "A", true, false}, {0x40, "`", false, true},
                        {0x1A, ":", false, true}, {0x1A, ":", true, false}};
  for (const Case& c : cases) {
    PageRecord page = BlankPage();
    page.Display[4][10] = c.textByte;
    const Hit hit = CSearchText(c.word, {.matchAllWords = true, .matchCase = c.matchCase}).SearchPage(page);
    EXPECT_EQ(hit.has_value(), c.found) << "text byte 0x" << std::hex << int{c.textByte} << " word " << c.word
                                        << (c.matchCase ? " with case" : " without case");
  }
}

// ---- Against the reference -------------------------------------------------------------------

std::vector<SearchFlags> EveryFlagCombination() {
  // Bits 0 to 3 of the counter set the four flags, giving all 16 combinations.
  std::vector<SearchFlags> all;
  for (int bits = 0; bits < 16; ++bits) {
    all.push_back({.matchAllWords = (bits & 1) != 0, .matchCase = (bits & 2) != 0,
                   .matchWholeWord = (bits & 4) != 0, .reportProgress = (bits & 8) != 0});
  }
  return all;
}

// Compares one search with the reference; the message names everything.
testing::AssertionResult SameAsReference(const PageRecord& page, const std::string& phrase, const SearchFlags& flags) {
  const Hit fast = CSearchText(phrase, flags).SearchPage(page);
  const Hit slow = ReferenceSearch(page, phrase, flags);
  if (fast == slow) return testing::AssertionSuccess();
  auto text = [](const Hit& h) {
    return h ? "{" + std::to_string(h->position) + ", " + std::to_string(h->length) + "}" : std::string("none");
  };
  return testing::AssertionFailure() << "phrase \"" << Printable(phrase) << "\" " << FlagsText(flags) << ": got "
                                     << text(fast) << ", reference " << text(slow);
}

// Three surroundings, every start position, 16 flag sets and 4 phrases. "WORD ord" tests two
// words, and "or" a match inside a word.
TEST(SearchText, EveryPositionAgreesWithTheReference) {
  // "Word" at each position of an otherwise blank page, cut by the end of
  // the text, with a letter or a digit on either side or not.
  for (const char* around : {"", "x", "7"}) {
    for (int position = 0; position < kSearchTextSize; ++position) {
      PageRecord page = BlankPage();
      auto* bytes = reinterpret_cast<uint8_t*>(&page);
      const std::string text = std::string(around) + "Word" + around;
      // Bytes that would fall past the end of the text are dropped, so near the end the word is
      // cut short.
      for (size_t k = 0; k < text.size() && position + static_cast<int>(k) < kSearchTextSize; ++k) {
        bytes[position + static_cast<int>(k)] = WithOddParity(static_cast<uint8_t>(text[k]));
      }
      for (const SearchFlags& flags : EveryFlagCombination()) {
        for (const char* phrase : {"word", "Word", "WORD ord", "or"}) {
          ASSERT_TRUE(SameAsReference(page, phrase, flags))
              << "\"" << text << "\" at " << position;
        }
      }
    }
  }
}

TEST(SearchText, RandomPagesAndPhrasesAgreeWithTheReference) {
  // Pages and words drawn from a small alphabet so that matches, near
  // misses, case and parity variants and letters at word edges are common.
  std::mt19937 random(20240529);
  // Mixes letters of both cases, digits and punctuation inside the word range with separators,
  // control bytes, DEL, bytes with bit 7 set and zero.
  const std::string alphabet = std::string("aAnNoO0_@` -") + '\x10' + '\x7F' + '\xE1' + '\xCE' + '\x00';
  const std::string wordBytes = "aAnNoO0_@`";
  const std::string separators = std::string(" -,") + '\xE9';
  auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  const std::vector<SearchFlags> flagSets = EveryFlagCombination();

  for (int round = 0; round < 4000; ++round) {
    PageRecord page;
    auto* bytes = reinterpret_cast<uint8_t*>(&page);
    for (size_t i = 0; i < sizeof page; ++i) {
      // One byte in eight is any value at all; the rest come from the alphabet.
      bytes[i] = random() % 8 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(pick(alphabet));
    }
    std::string phrase;
    const int words = static_cast<int>(random() % 4);
    for (int w = 0; w < words; ++w) {
      phrase += pick(separators);
      // Mostly short words; now and then one about as long as the text.
      const size_t length = random() % 16 == 0 ? kSearchTextSize - 2 + random() % 4 : 1 + random() % 3;
      if (length > 100) {
        // A copy of the text's end, so that it matches unless too long.
        const size_t start = length <= kSearchTextSize ? kSearchTextSize - length : 0;
        for (size_t k = 0; k < length; ++k) {
          const uint8_t b = start + k < kSearchTextSize ? static_cast<uint8_t>(bytes[start + k] & 0x7F) : 'a';
          // Bytes outside 0x30 to 0x7A would split the word, so they become 'a' instead.
          phrase += b >= 0x30 && b <= 0x7A ? static_cast<char>(b) : 'a';
        }
      } else {
        for (size_t k = 0; k < length; ++k) phrase += pick(wordBytes);
      }
    }
    // Each phrase is checked under all 16 flag sets, and the first disagreement stops the test.
    for (const SearchFlags& flags : flagSets) {
      ASSERT_TRUE(SameAsReference(page, phrase, flags)) << "round " << round;
    }
  }
}

}  // namespace

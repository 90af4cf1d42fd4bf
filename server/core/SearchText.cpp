// The text search's word splitting and page matching.
//
// Implementation notes.  SearchPage is hot: a search runs it on every cached
// subpage of a station, so it allocates nothing and works on stack copies.
// The text is prepared once per subpage for all words, in a branch-free loop
// the compiler vectorises (the step "0x20 or less becomes 0x20" cannot change
// a result, since every word byte is 0x30 or more and 0x20 is no letter, but
// it is kept so that the text is exactly the one the rules define).
//
// A word of length L is found in two passes over fixed-size arrays, both
// vectorised (the map by the compiler, memchr by the C library): a
// candidate map of the start positions whose first and last
// characters match (one compare per byte, no branches), then memchr for the
// candidates in order, each checked with memcmp and the whole-word test.
// The first candidate that passes is the first position the plain rule
// (try every i) would accept, since every position it accepts is a
// candidate.  The prepared text is followed by zero bytes: zero is never a
// word character (the text is 0x20-0x7F, words 0x30-0x7F), so a start
// position where the word would run past the end of the text, and the
// positions beyond the text that round the map up to 16, are never
// candidates.  Any-word searches without progress reporting never report a
// hit, so they are answered without looking.
#include "SearchText.h"

#include <cstring>

namespace ttx {
namespace {

// Read as a signed 8-bit value, in 0x30-0x7A.
bool IsWordByte(char c) {
  const int8_t value = static_cast<int8_t>(c);
  return value >= 0x30 && value <= 0x7A;
}

// Prepared text bytes are 0x20-0x7F.
bool IsLetter(uint8_t b) { return static_cast<uint8_t>((b | 0x20) - 'a') < 26; }

// Start positions the candidate map covers: the text, rounded up to 16.
constexpr int kScanPositions = (kSearchTextSize + 15) / 16 * 16;

// The prepared text, then zeros far enough for the last character of a word
// of up to kSearchTextSize bytes at any mapped start position.
struct PreparedText {
  uint8_t bytes[kScanPositions + kSearchTextSize];
};

void PrepareText(const PageRecord& page, bool matchCase, PreparedText& text) {
  // Header and display rows lie back to back at the start of the record.
  const uint8_t* in = reinterpret_cast<const uint8_t*>(&page);
  const uint8_t keep = matchCase ? 0x7F : 0x5F;
  const uint8_t set = matchCase ? 0x00 : 0x20;
  // A whole number of vectors: the bytes past the text (still inside the
  // record) are prepared too and then overwritten with the zeros.
  static_assert(kScanPositions <= static_cast<int>(sizeof(PageRecord)));
  for (int i = 0; i < kScanPositions; ++i) {
    const uint8_t b = static_cast<uint8_t>((in[i] & keep) | set);
    text.bytes[i] = b < 0x20 ? 0x20 : b;
  }
  std::memset(text.bytes + kSearchTextSize, 0, sizeof text.bytes - kSearchTextSize);
}

bool IsWholeWordAt(const uint8_t* text, size_t position, size_t length) {
  if (position > 0 && IsLetter(text[position - 1])) return false;
  const size_t end = position + length;
  return end == kSearchTextSize || !IsLetter(text[end]);
}

// First position of `word` (not empty, as compared) in the text, or -1.
int FindWord(const PreparedText& prepared, const std::string& word, bool wholeWord) {
  const size_t length = word.size();
  if (length > static_cast<size_t>(kSearchTextSize)) return -1;
  const uint8_t* text = prepared.bytes;
  const uint8_t first = static_cast<uint8_t>(word.front());
  const uint8_t last = static_cast<uint8_t>(word.back());
  const size_t lastAt = length - 1;

  uint8_t candidate[kScanPositions];  // 1 where the first and last characters match
  for (int i = 0; i < kScanPositions; ++i) {
    candidate[i] = static_cast<uint8_t>((text[i] == first) & (text[i + lastAt] == last));
  }
  size_t from = 0;
  while (const void* found = std::memchr(candidate + from, 1, kScanPositions - from)) {
    const size_t i = static_cast<size_t>(static_cast<const uint8_t*>(found) - candidate);
    if (std::memcmp(text + i, word.data(), length) == 0 && (!wholeWord || IsWholeWordAt(text, i, length))) {
      return static_cast<int>(i);
    }
    from = i + 1;
  }
  return -1;
}

}  // namespace

std::vector<std::string> SplitSearchWords(std::string_view phrase) {
  // Leading and trailing white space needs no trimming of its own: it
  // separates like every other byte outside the word range.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < phrase.size()) {
    if (!IsWordByte(phrase[i])) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < phrase.size() && IsWordByte(phrase[end])) ++end;
    words.emplace_back(phrase.substr(i, end - i));
    i = end;
  }
  return words;
}

CSearchText::CSearchText(std::string_view phrase, const SearchFlags& flags)
    : m_words(SplitSearchWords(phrase)), m_patterns(m_words), m_flags(flags) {
  if (m_flags.matchCase) return;
  for (std::string& pattern : m_patterns) {
    for (char& c : pattern) c = static_cast<char>(c | 0x20);
  }
}

std::optional<SearchHit> CSearchText::SearchPage(const PageRecord& page) const {
  if (m_patterns.empty()) return std::nullopt;
  if (!m_flags.matchAllWords && !m_flags.reportProgress) return std::nullopt;

  PreparedText text;
  PrepareText(page, m_flags.matchCase, text);
  std::optional<SearchHit> hit;
  for (const std::string& pattern : m_patterns) {
    const int position = FindWord(text, pattern, m_flags.matchWholeWord);
    if (position < 0) {
      if (m_flags.matchAllWords) return std::nullopt;
      continue;
    }
    if (!m_flags.matchAllWords) return SearchHit{position, static_cast<int>(pattern.size())};
    if (!hit) hit = SearchHit{position, static_cast<int>(pattern.size())};
  }
  return hit;
}

}  // namespace ttx

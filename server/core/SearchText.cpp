// The text search's word splitting and page matching.
//
// Implementation notes.  SearchPage is hot: a search runs it on every cached
// subpage of a station, once per subpage, so it allocates nothing and works
// on a 1092-byte stack copy of the text.  The text is prepared once per
// subpage for every word (a branch-free loop the compiler vectorises: the
// "0x20 or less becomes 0x20" step is a maximum), and each word is found
// with memchr on its first character, restricted to the positions where the
// whole word still fits, then memcmp on the rest.  That finds the same first
// match as trying every position in turn, since a position where the word
// does not fit can never match.  Any-word searches without progress
// reporting never report a hit, so they are answered without looking.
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

void PrepareText(const PageRecord& page, bool matchCase, uint8_t* text) {
  // Header and display rows lie back to back at the start of the record.
  const uint8_t* in = reinterpret_cast<const uint8_t*>(&page);
  const uint8_t keep = matchCase ? 0x7F : 0x5F;
  const uint8_t set = matchCase ? 0x00 : 0x20;
  for (int i = 0; i < kSearchTextSize; ++i) {
    const uint8_t b = static_cast<uint8_t>((in[i] & keep) | set);
    text[i] = b < 0x20 ? 0x20 : b;
  }
}

bool IsWholeWordAt(const uint8_t* text, size_t position, size_t length) {
  if (position > 0 && IsLetter(text[position - 1])) return false;
  const size_t end = position + length;
  return end == kSearchTextSize || !IsLetter(text[end]);
}

// First position of `word` (not empty) in the prepared text, or -1.
int FindWord(const uint8_t* text, const std::string& word, bool wholeWord) {
  const size_t length = word.size();
  if (length > static_cast<size_t>(kSearchTextSize)) return -1;
  const size_t starts = kSearchTextSize - length + 1;  // positions where the word fits
  const uint8_t first = static_cast<uint8_t>(word[0]);
  size_t i = 0;
  while (i < starts) {
    const void* found = std::memchr(text + i, first, starts - i);
    if (!found) return -1;
    i = static_cast<size_t>(static_cast<const uint8_t*>(found) - text);
    if (std::memcmp(text + i + 1, word.data() + 1, length - 1) == 0 &&
        (!wholeWord || IsWholeWordAt(text, i, length))) {
      return static_cast<int>(i);
    }
    ++i;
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

  uint8_t text[kSearchTextSize];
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

// The text search of StartTeletextSearch: splitting the phrase into words,
// and deciding for one subpage whether it is a hit and which match to report.
// The search thread (COM layer) walks the cache through the retrieval calls
// and asks this core about every subpage it gets.
//
// Rules kept here (all characters are 8-bit, system code page):
//   Words: a word is a maximal run of bytes whose value read as a signed
//     8-bit number lies in 0x30-0x7A (digits, letters and : ; < = > ? @
//     [ \ ] ^ _ `); every other byte (space, ! " # ... /, { | } ~, control
//     characters, everything from 0x80 up) separates words.
//   Text: the first 1092 bytes of the page record (header and the 25 display
//     rows, address bytes included, rows back to back).  Each byte b becomes
//     b & 0x7F when matching case, else (b & 0x5F) | 0x20; then every value
//     of 0x20 or less becomes 0x20.  Without matching case every word
//     character is compared after OR 0x20.
//   Match: the first position i at which the whole word equals the text
//     (a word never matches past the end of the text, but runs freely from
//     one row into the next); with whole words only, the bytes before and
//     after the match (where there are any) must not be letters A-Z, a-z.
//   Page: the words are tested in phrase order.  Any word: the first word
//     that matches is the hit, reported only when progress is reported.  All
//     words: the hit, with the first word's match, when there is at least one
//     word and every word matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PageRecord.h"

namespace ttx {

inline constexpr int kSearchTextSize = 1092;  // header and display rows
static_assert(kSearchTextSize == (1 + kDisplayRows) * kPacketSize);

// The flags of StartTeletextSearch.
struct SearchFlags {
  bool matchAllWords = false;
  bool matchCase = false;
  bool matchWholeWord = false;
  bool reportProgress = false;
};

// What FoundPage reports: where the match starts in the text (row =
// position / 42, 0 being the header; column = position % 42) and the length
// of the word.
struct SearchHit {
  int position = 0;
  int length = 0;
  bool operator==(const SearchHit&) const = default;
};

// The words of `phrase`, in order.  MAY throw std::bad_alloc.
std::vector<std::string> SplitSearchWords(std::string_view phrase);

// A phrase prepared once for testing many subpages.  Immutable after
// construction, so one object MAY serve several threads.
class CSearchText {
 public:
  // MAY throw std::bad_alloc.
  CSearchText(std::string_view phrase, const SearchFlags& flags);

  // The words as split from the phrase (case as given).
  const std::vector<std::string>& Words() const { return m_words; }

  // The hit to report for the subpage `page`, or none.
  std::optional<SearchHit> SearchPage(const PageRecord& page) const;

 private:
  std::vector<std::string> m_words;
  std::vector<std::string> m_patterns;  // the words as compared (OR 0x20 without matching case)
  SearchFlags m_flags;
};

}  // namespace ttx

// Composes the rows of the generated pages: a mosaic banner, a double-height
// title, a headline and body text in the page's national option subset, the
// coloured FastText prompt row with its X/27/0 links, X/26 enhancement
// characters, and the boxed rows of newsflash and subtitle pages.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Random.h"
#include "ServiceModel.h"

namespace ttx::gen {

// What a page is about, decided by the service builder.
struct PagePlan {
  int magazine = 0;
  int page = 0;
  int nationalOption = 0;   // 0-5: English, German, Swedish, Italian, French, Spanish
  int bannerColour = 0x11;  // mosaic colour code of the banner row
  std::string topic;        // of its magazine, plain ASCII
  std::array<PageLink, 6> links;
  std::array<std::string, 4> prompts;  // red, green, yellow, cyan words of row 24
  bool enhanced = false;               // carries X/26 characters
};

// One line of an index page: the page it lists and what it says.
struct IndexEntry {
  int page = 0;
  std::string title;
};

class CPageComposer {
 public:
  explicit CPageComposer(CRandom& random) : m_random(random) {}

  // A story subpage; `number` of `count` is shown in the title row when the
  // page has more than one.  `*headline` receives the story's headline.
  SubPage Story(const PagePlan& plan, uint16_t subcode, int number, int count, std::string* headline);
  // The magazine's index page listing `entries`.
  SubPage Index(const PagePlan& plan, const std::vector<IndexEntry>& entries);
  // A newsflash: two boxed double-height lines, no links.
  SubPage Newsflash(const PagePlan& plan);
  // The captions a subtitle page cycles through.
  static std::vector<SubPage> Captions(int magazine);
  // The engineering page: line measurements in words every subset shares,
  // and a measure with a one-half sign on English pages.
  static SubPage Engineering(int magazine);

 private:
  std::string Headline(int nationalOption);
  std::vector<std::string> BodyLines(int nationalOption, int lines);

  CRandom& m_random;
};

}  // namespace ttx::gen

// Builds the generated teletext service.
//
// Implementation notes: all page numbers are chosen before any page is
// composed, because the FastText links of every page point across the
// service.  Every seed gives the features the tests look for: the first
// story of magazine 1 always has three subpages and X/26 characters, page
// 150 is the newsflash and page 888 the subtitle page.
#include "ServiceModel.h"

#include <algorithm>
#include <array>

#include "PageComposer.h"

namespace ttx::gen {
namespace {

// One row of kMagazines: the magazine value as sent (0 for magazine 8), the topic used in titles
// and prompts, the national option of all its pages and the mosaic colour of its banners.
struct MagazinePlan {
  int magazine;
  const char* topic;
  int nationalOption;
  int bannerColour;  // mosaic colour code
};

// In transmission order, magazine 8 (value 0) last.
constexpr std::array<MagazinePlan, 8> kMagazines{{
    {1, "News", 0, 0x11},
    {2, "Sport", 1, 0x12},
    {3, "Weather", 2, 0x16},
    {4, "Culture", 3, 0x15},
    {5, "Travel", 4, 0x14},
    {6, "Business", 5, 0x13},
    {7, "TV Guide", 0, 0x16},
    {0, "Services", 0, 0x11},
}};

// Index pages are X00; the green, cyan and index links all point at one.
constexpr int kIndexPage = 0x00;
constexpr int kNewsflashMagazine = 1, kNewsflashPage = 0x50;  // 150
constexpr int kSubtitleMagazine = 0, kSubtitlePage = 0x88;    // 888
// Page byte 0xA5 has a tens nibble above 9, which StoryNumbers never produces, so no story can
// take it.
constexpr int kEngineeringMagazine = 1, kEngineeringPage = 0xA5;  // 1A5
constexpr uint16_t kNetworkId = 0x3F41;

// Two decimal digits as nibbles: 3 gives 0x0003, 12 gives 0x0012; callers pass 1-6.
uint16_t BcdSubcode(int number) { return static_cast<uint16_t>((number / 10) << 4 | number % 10); }

// Story page numbers of one magazine: 4-8 distinct decimal numbers 01-99
// (tens in the high nibble), ascending, none of them a special page.
std::vector<int> StoryNumbers(CRandom& random, int magazine) {
  std::vector<int> numbers;
  const int wanted = random.Between(4, 8);
  while (static_cast<int>(numbers.size()) < wanted) {
    const int value = random.Between(1, 99);
    // Decimal 45 becomes page byte 0x45; decimal 50 in magazine 1 and 88 in magazine 0 are then
    // rejected as special.
    const int number = (value / 10) << 4 | value % 10;
    const bool special = (magazine == kNewsflashMagazine && number == kNewsflashPage) ||
                         (magazine == kSubtitleMagazine && number == kSubtitlePage);
    // Duplicates are redrawn, so the loop ends once `wanted` distinct numbers are found; at least
    // 98 candidates exist for at most 8 wanted.
    if (!special && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

class CServiceBuilder {
 public:
  // m_random is declared, and so built, before m_composer, which keeps a reference to it. All
  // story numbers are drawn here, before any page, so Plan can link to stories of magazines not
  // yet built, and the draws follow one fixed order for a given seed.
  explicit CServiceBuilder(uint64_t seed) : m_random(seed), m_composer(m_random) {
    for (size_t i = 0; i < kMagazines.size(); ++i) m_stories[i] = StoryNumbers(m_random, kMagazines[i].magazine);
  }

  // Builds the pages of kMagazines[index]: each story with its subpages, the first headline of
  // each collected for the index, then the index and this magazine's special pages.
  std::vector<Page> Magazine(size_t index) {
    const MagazinePlan& magazine = kMagazines[index];
    const std::vector<int>& stories = m_stories[index];
    std::vector<Page> pages;
    std::vector<IndexEntry> entries;
    for (size_t k = 0; k < stories.size(); ++k) {
      // The red link leads to the next story, and from the last story back to the index.
      const int next = k + 1 < stories.size() ? stories[k + 1] : kIndexPage;
      PagePlan plan = Plan(index, stories[k], next);
      const bool first = index == 0 && k == 0;
      // Enhanced text is put only on English pages; the first story of magazine 1 always has it.
      plan.enhanced = magazine.nationalOption == 0 && (first || m_random.Percent(30));
      // Example: for any story but the first, a 25% draw gives 2-6 subpages, otherwise 1; the
      // first story always gets 3.
      const int count = first ? 3 : m_random.Percent(25) ? m_random.Between(2, 6) : 1;
      Page page{magazine.magazine, stories[k], PageKind::Normal, magazine.nationalOption, 0, {}};
      for (int n = 1; n <= count; ++n) {
        // Several subpages get BCD subcodes 0x0001 upward; a single page gets either 0 or
        // kNoSubcode at random.
        const uint16_t subcode = count > 1 ? BcdSubcode(n) : m_random.Percent(50) ? uint16_t{0} : kNoSubcode;
        std::string headline;
        page.subpages.push_back(m_composer.Story(plan, subcode, n, count, &headline));
        if (n == 1) entries.push_back({stories[k], headline});
      }
      pages.push_back(std::move(page));
    }

    // stories holds 4-8 numbers, so front() exists and is the lowest story, the index's red link.
    const PagePlan indexPlan = Plan(index, kIndexPage, stories.front());
    pages.push_back({magazine.magazine,
                     kIndexPage,
                     PageKind::Normal,
                     magazine.nationalOption,
                     0,
                     {m_composer.Index(indexPlan, entries)}});
    if (magazine.magazine == kNewsflashMagazine) {
      const PagePlan plan = Plan(index, kNewsflashPage, stories.front());
      pages.push_back({magazine.magazine,
                       kNewsflashPage,
                       PageKind::Newsflash,
                       plan.nationalOption,
                       ControlBit(Control::C5),
                       {m_composer.Newsflash(plan)}});
    }
    if (magazine.magazine == kEngineeringMagazine) {
      pages.push_back({magazine.magazine, kEngineeringPage, PageKind::Engineering, magazine.nationalOption, 0,
                       {CPageComposer::Engineering(magazine.magazine)}});
    }
    if (magazine.magazine == kSubtitleMagazine) {
      // Each caption erases the last (C4); the header row is not shown (C7).
      pages.push_back(
          {magazine.magazine, kSubtitlePage, PageKind::Subtitle, 0,
           static_cast<ControlSet>(ControlBit(Control::C4) | ControlBit(Control::C6) | ControlBit(Control::C7)),
           CPageComposer::Captions(magazine.magazine)});
    }
    // Example: index 0x00 comes first, newsflash 0x50 falls among the stories, and engineering
    // 0xA5 follows every story, whose bytes are at most 0x99.
    std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.page < b.page; });
    return pages;
  }

 private:
  // Links: red the next page of the magazine, green the next magazine's
  // index, yellow a page elsewhere, cyan the service's front page.
  PagePlan Plan(size_t index, int page, int nextPage) {
    const MagazinePlan& magazine = kMagazines[index];
    const size_t nextIndex = (index + 1) % kMagazines.size();
    // An offset of 1-7 modulo 8 never lands on this magazine, so the yellow link always points
    // elsewhere.
    const size_t otherIndex = (index + static_cast<size_t>(m_random.Between(1, 7))) % kMagazines.size();
    const MagazinePlan& next = kMagazines[nextIndex];
    const MagazinePlan& other = kMagazines[otherIndex];

    PagePlan plan;
    plan.magazine = magazine.magazine;
    plan.page = page;
    plan.nationalOption = magazine.nationalOption;
    plan.bannerColour = magazine.bannerColour;
    plan.topic = magazine.topic;
    plan.links = {PageLink{magazine.magazine, nextPage, kNoSubcode},
                  PageLink{next.magazine, kIndexPage, kNoSubcode},
                  PageLink{other.magazine, m_random.Pick(m_stories[otherIndex]), kNoSubcode},
                  PageLink{1, kIndexPage, kNoSubcode},
                  PageLink{magazine.magazine, kIndexPage, kNoSubcode},
                  PageLink{0, kTimeFillingPage, kNoSubcode}};
    plan.prompts = {"Next", next.topic, other.topic, "Index"};
    return plan;
  }

  CRandom m_random;
  CPageComposer m_composer;
  std::array<std::vector<int>, kMagazines.size()> m_stories;
};

}  // namespace

bool IsValidStationName(const std::string& name) {
  if (name.empty() || name.size() > kMaxStationLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '-';
  });
}

// The station is not checked here; the caller keeps it valid. Magazines are built in kMagazines
// order, so pages come grouped 1-7 then 8, each group sorted by page byte.
Service BuildService(const ServiceOptions& options) {
  Service service;
  service.station = options.station;
  service.initialPage = PageLink{1, kIndexPage, kNoSubcode};
  service.networkId = kNetworkId;
  CServiceBuilder builder(options.seed);
  for (size_t i = 0; i < kMagazines.size(); ++i) {
    std::vector<Page> pages = builder.Magazine(i);
    service.pages.insert(service.pages.end(), std::make_move_iterator(pages.begin()),
                         std::make_move_iterator(pages.end()));
  }
  return service;
}

}  // namespace ttx::gen

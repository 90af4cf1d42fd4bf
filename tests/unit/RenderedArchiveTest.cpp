// Every page of a real recording rendered: the BBC2 archive is fed through
// the engine as a capture delivers it, and each cached subpage is drawn at
// the page window's usual size, at a size with remainders and at one pixel
// per cell.  Every call must keep to the canvas contract and stay inside
// the output, and the decoded text may only hold the page's own codes.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using namespace ttx;

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{kPageWidth, kPageHeight}, {39 * 10 + 7, 25 * 12 + 11}, {39, 25}};

// Each byte of a drawn row's decoded text is its initial content or the
// row's own 7-bit code.
std::string DecodedTextFault(const PageRecord& page, const PageRecord& decoded) {
  PageRecord initial;
  ClearPageRecord(initial);
  const auto* p = reinterpret_cast<const uint8_t*>(&page);
  const auto* d = reinterpret_cast<const uint8_t*>(&decoded);
  const auto* i = reinterpret_cast<const uint8_t*>(&initial);
  for (size_t at = 0; at < sizeof page; ++at) {
    if (d[at] != i[at] && d[at] != (p[at] & 0x7F)) return "byte " + std::to_string(at) + " of the decoded text";
  }
  return {};
}

TEST(RenderedArchiveTest, EveryBbc2PageStaysInsideTheOutput) {
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  RecordingEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  FeedInFrames(engine, ReadT42(path), 20);

  int rendered = 0;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int number = 0; number < 256; ++number) {
      uint8_t slots = 0;
      engine.GetNumSubPages(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(number), slots);
      for (int slot = 0; slot < slots; ++slot) {
        uint8_t subPage = static_cast<uint8_t>(slot);
        PageRecord page;
        if (engine.GetTeletextPage(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(number), subPage, page,
                                   -1) != EngineResult::Ok) {
          continue;
        }
        for (const Size& size : kSizes) {
          SCOPED_TRACE(testing::Message() << "page " << magazine << "/" << std::hex << number << std::dec << " slot "
                                          << slot << " at " << size.width << "x" << size.height);
          const auto r = Render(page, {}, kPageCells, size.width, size.height);
          ASSERT_TRUE(r->drawn);
          EXPECT_EQ(DecodedTextFault(page, r->Link().decodedText), "");
        }
        ++rendered;
      }
    }
  }
  EXPECT_GT(rendered, 100) << "subpages rendered";
}

}  // namespace
}  // namespace ttxtest

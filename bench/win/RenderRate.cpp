// Pages per second through the viewer's GDI renderer, under Wine: every
// subpage of a recorded service (the BBC2 archive unless a .t42 path is
// given) drawn at the page window's size (39 x 12 by 25 x 20 pixels), two
// ways: CPageBitmapRenderer::RenderToBitmap, which makes a bitmap per page
// as the clipboard and the export do, and CPageRenderer onto one off-screen
// bitmap, as the page window redraws its image on a page change.  A Windows
// program, run by hand or by scripts/bench-win; the figures compare runs on
// one machine (Wine's GDI is not Windows').
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EngineEvents.h"
#include "GdiHandles.h"
#include "GdiPageRenderer.h"
#include "PageBitmapRenderer.h"
#include "TeletextEngine.h"

namespace {

constexpr int kWidth = 39 * 12;
constexpr int kHeight = 25 * 20;
constexpr int kFramePackets = 20;  // one field's worth, as a capture source delivers them
constexpr int kPasses = 5;

class CUnwatchedEvents final : public ttx::ITeletextEvents {
 public:
  void Post(ttx::EngineEvent, uint32_t, int32_t) override {}
};

std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path, "rb");
  if (!file) return bytes;
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

// Every subpage the engine caches from the packets of `archive`.
std::vector<ttx::PageRecord> CachedPages(const std::vector<uint8_t>& archive) {
  CUnwatchedEvents events;
  ttx::TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  const auto* packets = reinterpret_cast<const uint8_t(*)[ttx::kPacketSize]>(archive.data());
  const size_t count = archive.size() / ttx::kPacketSize;
  for (size_t first = 0; first < count; first += kFramePackets) {
    const size_t rows = std::min<size_t>(kFramePackets, count - first);
    engine.TeletextData(static_cast<int>(rows), packets + first, 0);
  }
  std::vector<ttx::PageRecord> pages;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page < 0x100; ++page) {
      uint8_t slots = 0;
      engine.GetNumSubPages(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), slots);
      for (int index = 0; index < slots; ++index) {
        uint8_t subPage = static_cast<uint8_t>(index);
        ttx::PageRecord record;
        if (engine.GetTeletextPage(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), subPage, record,
                                   0) == ttx::EngineResult::Ok &&
            subPage == index) {
          pages.push_back(record);
        }
      }
    }
  }
  return pages;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Renders every page kPasses times with `render`; false when one failed.
bool Measure(const char* name, const std::vector<ttx::PageRecord>& pages,
             const std::function<bool(const ttx::PageRecord&)>& render) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const ttx::PageRecord& page : pages) {
      if (!render(page)) return false;
    }
  }
  QueryPerformanceCounter(&end);
  const double seconds = Seconds(start, end);
  const double rendered = static_cast<double>(pages.size()) * kPasses;
  std::printf("%-28s %6.0f pages in %6.3f s = %8.1f pages/s, %6.3f ms a page\n", name, rendered, seconds,
              rendered / seconds, seconds * 1000 / rendered);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : TTX_DEFAULT_ARCHIVE;
  const std::vector<ttx::PageRecord> pages = CachedPages(ReadFile(path));
  if (pages.empty()) {
    std::fprintf(stderr, "RenderRate: no pages from %s\n", path);
    return 1;
  }
  std::printf("%zu subpages of %s at %d x %d pixels, %d passes\n", pages.size(), path, kWidth, kHeight, kPasses);

  ttx::display::CPageBitmapRenderer bitmapRenderer;
  const bool bitmaps = Measure("RenderToBitmap", pages, [&](const ttx::PageRecord& page) {
    STGMEDIUM medium;
    if (FAILED(bitmapRenderer.RenderToBitmap(page, ttx::kPageCells, kWidth, kHeight, &medium))) return false;
    ReleaseStgMedium(&medium);
    return true;
  });

  ttx::com::CCreatedDc display(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
  ttx::com::CBitmap image(CreateCompatibleBitmap(display.Get(), kWidth, kHeight));
  ttx::com::CCreatedDc memory(CreateCompatibleDC(display.Get()));
  ttx::com::CSelection selection(memory.Get(), image.Get());
  ttx::display::CPageRenderer renderer;
  const bool redraws = Measure("CPageRenderer, one bitmap", pages, [&](const ttx::PageRecord& page) {
    return renderer.Render(memory.Get(), page, ttx::kPageCells, kWidth, kHeight, nullptr, nullptr);
  });
  if (!bitmaps || !redraws) {
    std::fprintf(stderr, "RenderRate: a render failed\n");
    return 1;
  }
  return 0;
}

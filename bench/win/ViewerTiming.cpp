// How long the real viewer takes under Wine, as a person waits for it:
//   - cold start: from starting lumiview.exe, with its surrogate host not
//     running, to page 100 drawn on the screen (the page pane says "Page
//     100" and the page area is no longer black).  It includes the host's
//     start through COM and the wait for page 100 in the broadcast the
//     host starts to play; the time to the frame on screen is reported too;
//   - page change: from sending WM_TT_GOTOPAGE for a page in the cache to
//     the page area below the header showing something else on the screen.
// Each run starts the viewer, changes page kChanges times between pages 100
// and 200 and closes it; the next run waits until the host has ended.  A
// first run warms the prefix (files, fonts, registry) and is not counted.
//
// A Windows program, run by scripts/bench-win in a fresh Wine prefix: it
// writes a generated service with ttxgen.exe, registers the server and the
// host as make run does, and takes them back at the end.  Times come from
// QueryPerformanceCounter around polls of the screen every few milliseconds,
// so they are upper bounds by a poll.  Wine, X and the screen capture sit
// under these figures: they compare runs on one machine, not Windows.
//
//   ViewerTiming [RUNS]   (default 10, at most 100)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "PageAddress.h"
#include "PixelImage.h"
#include "ViewerDriver.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::WaitFor;

constexpr int kDefaultRuns = 10;
constexpr int kMaxRuns = 100;
constexpr int kChanges = 6;
constexpr auto kLimit = 60s;
constexpr auto kPoll = 2ms;

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Polls `condition` every kPoll until it holds; the milliseconds from
// `start`, or a negative value when kLimit passed first.
template <class Condition>
double MillisecondsUntil(double start, Condition condition) {
  while (!condition()) {
    if (Now() - start > std::chrono::duration<double, std::milli>(kLimit).count()) return -1;
    std::this_thread::sleep_for(kPoll);
  }
  return Now() - start;
}

// The page area below the header row, whose clock runs on its own.
ttxtest::PixelImage PageBody(HWND page) {
  ttxtest::PixelImage pixels = ttxtest::ClientPixels(page);
  const int header = ttxtest::kPageMargin + ttxtest::PageImageSize(page).cy / 25;
  if (pixels.height <= header) return {};
  pixels.pixels.erase(pixels.pixels.begin(), pixels.pixels.begin() + static_cast<ptrdiff_t>(header) * pixels.width);
  pixels.height -= header;
  return pixels;
}

void GoTo(HWND frame, uint8_t magazine) {
  const ttx::PageAddress address{ttx::kCurrentStation, magazine, 0x00, 0, {}};
  ttxtest::SendRegistered(frame, L"WM_TT_GOTOPAGE", ttx::PackPageAddress(address), 0);
}

struct Run {
  double frameShown = -1;
  double coldStart = -1;
  std::vector<double> pageChanges;
};

bool Fail(const char* why) {
  std::fprintf(stderr, "ViewerTiming: %s\n", why);
  return false;
}

bool MeasureRun(Run& run) {
  if (!WaitFor([] { return ttxtest::ProcessesNamed(L"lumiproxy.exe").empty(); }, kLimit))
    return Fail("the surrogate host of the last run did not end");
  const double start = Now();
  ttxtest::CViewerProcess viewer;
  if (!viewer.Started()) return Fail("lumiview.exe did not start");
  ttxtest::ViewerWindows windows;
  run.frameShown = MillisecondsUntil(start, [&] {
    windows = ttxtest::FindViewerWindows();
    return windows.Complete() && IsWindowVisible(windows.frame);
  });
  if (run.frameShown < 0) return Fail("the viewer's frame did not appear");
  run.coldStart = MillisecondsUntil(start, [&] {
    return ttxtest::StatusPaneText(windows.statusBar, ttxtest::kPagePane) == L"Page 100" &&
           ttxtest::CountNonBlack(ttxtest::ClientPixels(windows.page)) > 5000;
  });
  if (run.coldStart < 0) return Fail("page 100 did not appear");

  // Page 200 into the cache and on screen once, so that every change below
  // shows a page the host has.
  if (!WaitFor(
          [&] {
            GoTo(windows.frame, 2);
            return ttxtest::WaitForQueue(windows.frame, kLimit) && !ttxtest::PageNumberGreen(windows.page);
          },
          kLimit))
    return Fail("page 200 did not arrive");
  for (int change = 0; change < kChanges; ++change) {
    const ttxtest::PixelImage before = PageBody(windows.page);
    const double sent = Now();
    GoTo(windows.frame, change % 2 == 0 ? 1 : 2);
    const double shown = MillisecondsUntil(sent, [&] { return PageBody(windows.page).pixels != before.pixels; });
    if (shown < 0) {
      std::fprintf(stderr, "ViewerTiming: change %d: page pane %ls, page number %s, %zu pixels captured\n", change,
                   ttxtest::StatusPaneText(windows.statusBar, ttxtest::kPagePane).c_str(),
                   ttxtest::PageNumberGreen(windows.page) ? "green" : "white", before.pixels.size());
      return Fail("a page change did not reach the screen");
    }
    run.pageChanges.push_back(shown);
  }
  if (!viewer.Close(kLimit)) return Fail("the viewer did not end after WM_CLOSE");
  return true;
}

// Nearest-rank percentile of a non-empty set.
double Percentile(std::vector<double> values, double percent) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
  return values[std::max<size_t>(rank, 1) - 1];
}

void Report(const char* label, const std::vector<double>& values) {
  std::printf("  %-44s %6zu %9.1f %9.1f %9.1f\n", label, values.size(), Percentile(values, 50), Percentile(values, 90),
              *std::max_element(values.begin(), values.end()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = std::clamp(argc > 1 ? _wtoi(argv[1]) : kDefaultRuns, 1, kMaxRuns);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    Fail("COM could not be initialised");
    return 1;
  }
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring dump = std::wstring(folder) + L"viewer-timing.dump";
  const std::wstring generate = L"\"" + ttxtest::WindowsPath(TTX_TTXGEN_PATH) +
                                L"\" --seed 3 --seconds 600 --output \"" + dump + L"\"";
  if (ttxtest::RunProgram(generate) != 0) {
    Fail("ttxgen.exe did not write the service");
    return 1;
  }
  if (!ttxtest::PrepareViewerPrefix(dump)) {
    Fail("the server or the host could not be registered");
    return 1;
  }
  ttxtest::ClearViewerProfile();

  int status = 0;
  Run warmUp;
  std::vector<double> framesShown, coldStarts, pageChanges;
  if (!MeasureRun(warmUp)) status = 1;
  for (int i = 0; i < runs && status == 0; ++i) {
    Run run;
    if (!MeasureRun(run)) status = 1;
    framesShown.push_back(run.frameShown);
    coldStarts.push_back(run.coldStart);
    pageChanges.insert(pageChanges.end(), run.pageChanges.begin(), run.pageChanges.end());
  }
  if (status == 0) {
    std::printf("lumiview.exe under Wine, %d runs after a warm-up run, milliseconds:\n", runs);
    std::printf("  %-44s %6s %9s %9s %9s\n", "", "count", "median", "p90", "max");
    Report("cold start to the frame on screen", framesShown);
    Report("cold start to page 100 on screen", coldStarts);
    Report("WM_TT_GOTOPAGE to the new page on screen", pageChanges);
  }
  ttxtest::CleanViewerPrefix();
  ttxtest::ClearViewerProfile();
  DeleteFileW(dump.c_str());
  CoUninitialize();
  return status;
}

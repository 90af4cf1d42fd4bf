// lumiview.exe started as a person starts it: no arguments, nothing running,
// the server and the surrogate host registered and "Dump File" pointing at a
// generated service (as make run sets them up).  The viewer's page window
// creates the server through COM, which starts lumiproxy; page 100 arrives
// and is shown, a page that is not broadcast shows a green page number, and
// closing the viewer ends it and, after it, the surrogate host.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "HostTestFiles.h"
#include "PageAddress.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "TextConversion.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::WaitFor;
using ttx::Widen;

constexpr wchar_t kFrameClass[] = L"QorTtxWndClass";
constexpr wchar_t kPageWindowClass[] = L"QorTtxPageWindow";
constexpr int kPagePane = 1;  // the status bar's page pane, right of the message pane
constexpr COLORREF kGreen = RGB(0x00, 0xFF, 0x00);

// The text of pane `pane` of a status bar in another process: the text is
// copied into memory of that process and read back from there.
std::wstring StatusPaneText(HWND statusBar, int pane) {
  DWORD processId = 0;
  GetWindowThreadProcessId(statusBar, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return L"<no process>";
  std::wstring text;
  constexpr size_t kChars = 256;
  void* remote = VirtualAllocEx(process, nullptr, kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
  if (remote) {
    const LRESULT length = SendMessageW(statusBar, SB_GETTEXTLENGTHW, pane, 0);
    if (LOWORD(length) < kChars) {
      SendMessageW(statusBar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(remote));
      std::vector<wchar_t> local(kChars, L'\0');
      SIZE_T read = 0;
      if (ReadProcessMemory(process, remote, local.data(), local.size() * sizeof(wchar_t), &read))
        text.assign(local.data(), LOWORD(length));
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

// The client area of a window of another process as it is on the screen
// (Wine copies no other process's window through the window's own DC).
ttxtest::PixelImage ClientPixels(HWND window) {
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  ttxtest::PixelImage pixels = ttxtest::BitmapPixels(bitmap);
  DeleteObject(bitmap);
  return pixels;
}

RECT ClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

class ViewerStartTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK);
    ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
    const std::string dump = ttxtest::GeneratedDumpFile("viewer-demo.dump", 3, 120);
    ttxtest::ClearSettings();
    ttxtest::SetSettingString(L"Dump File", Widen(dump));
  }
  static void TearDownTestSuite() {
    ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /UnregServer");
    ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
    ttxtest::ClearSettings();
  }
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ViewerStartTest, ShowsPage100ThenAMissingPageAndEndsWithItsHost) {
  ASSERT_TRUE(ttxtest::ProcessesNamed(L"lumiproxy.exe").empty());
  const DWORD viewer = ttxtest::StartProgram(L"\"" + ttxtest::WindowsPath(TTX_LUMIVIEW_PATH) + L"\"");
  ASSERT_NE(viewer, 0u);

  // Whatever fails below, the viewer started here does not outlive the test.
  struct EndViewer {
    DWORD id;
    ~EndViewer() {
      if (!ttxtest::WaitForProcessEnd(id, 0)) ttxtest::EndProcess(id);
    }
  } endViewer{viewer};

  // The frame is found as soon as it exists; its bars and pane follow.
  HWND frame = nullptr;
  HWND statusBar = nullptr;
  HWND page = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        frame = FindWindowW(kFrameClass, nullptr);
        statusBar = frame ? FindWindowExW(frame, nullptr, STATUSCLASSNAMEW, nullptr) : nullptr;
        page = frame ? FindWindowExW(frame, nullptr, kPageWindowClass, nullptr) : nullptr;
        return statusBar && page && IsWindowVisible(frame);
      },
      60s))
      << "no frame window with its status bar and page window";
  EXPECT_EQ(ttxtest::ProcessesNamed(L"lumiproxy.exe").size(), 1u) << "COM did not start the surrogate host";

  // Page 100 arrives from the host and is drawn: most of the page is not black.
  int drawn = 0;
  const auto countDrawn = [&] {
    const ttxtest::PixelImage pixels = ClientPixels(page);
    return pixels.width * pixels.height - pixels.Count(0, 0, pixels.width, pixels.height, RGB(0, 0, 0));
  };
  EXPECT_TRUE(WaitFor([&] { return StatusPaneText(statusBar, kPagePane) == L"Page 100"; }, 60s))
      << "page pane: " << testing::PrintToString(StatusPaneText(statusBar, kPagePane));
  EXPECT_TRUE(WaitFor([&] { return (drawn = countDrawn()) > 5000; }, 60s))
      << "non-black pixels: " << drawn;
  EXPECT_EQ(ttxtest::SaveWindowScreenshot(frame, "viewer-page100"), S_OK);

  // A page the service does not carry: the page number turns green and the
  // page pane names it.
  ttx::PageAddress missing{ttx::kCurrentStation, 0, 0x99, 0, {}};
  const UINT gotoPage = RegisterWindowMessageW(L"WM_TT_GOTOPAGE");
  SendMessageW(frame, gotoPage, ttx::PackPageAddress(missing), 0);
  EXPECT_TRUE(WaitFor([&] { return StatusPaneText(statusBar, kPagePane) == L"Page 899"; }, 30s))
      << "page pane: " << testing::PrintToString(StatusPaneText(statusBar, kPagePane));
  // The field lies in the top-left corner, inside the first base row.
  const RECT client = ClientRect(page);
  const auto countGreen = [&] {
    const ttxtest::PixelImage pixels = ClientPixels(page);
    return pixels.Empty() ? 0 : pixels.Count(0, 0, client.right / 4, client.bottom / 20, kGreen);
  };
  int green = 0;
  EXPECT_TRUE(WaitFor([&] { return (green = countGreen()) > 0; }, 30s)) << "no green page number";
  EXPECT_EQ(ttxtest::SaveWindowScreenshot(frame, "viewer-missing-page"), S_OK);

  // Closing the viewer ends it; without a client the host ends too.
  PostMessageW(frame, WM_CLOSE, 0, 0);
  const bool viewerEnded = ttxtest::WaitForProcessEnd(viewer, 60000);
  EXPECT_TRUE(viewerEnded) << "the viewer did not end after WM_CLOSE";
  if (!viewerEnded) ttxtest::EndProcess(viewer);
  std::vector<DWORD> hosts;
  EXPECT_TRUE(WaitFor([&] { return (hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe")).empty(); }, 60s))
      << "the surrogate host did not end after the viewer";
  for (DWORD host : hosts) ttxtest::EndProcess(host);  // started by COM for this test
}

}  // namespace

// The fixture of the tests that drive the real viewer (see ViewerTestFixture.h).
#include "ViewerTestFixture.h"

#include <commctrl.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "CellGeometry.h"
#include "GdiHandles.h"
#include "HResultAssertions.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "PageBitmapRenderer.h"
#include "RecordingCanvas.h"
#include "Screenshot.h"
#include "TextConversion.h"

namespace ttxtest {

// Runs once before the suite's first test. The dump is generated from kSeed, the same seed
// Service() builds from, and the prefix is prepared to play it, so Service() can describe what the
// viewer receives.
void ViewerTest::SetUpTestSuite() {
  const std::string dump = GeneratedDumpFile("viewer-test.dump", kSeed, 120);
  ASSERT_TRUE(PrepareViewerPrefix(ttx::Widen(dump)));
}

// Undoes PrepareViewerPrefix once the suite's last test has ended.
void ViewerTest::TearDownTestSuite() { CleanViewerPrefix(); }

void ViewerTest::SetUp() {
  // Each test gets its own single-threaded apartment, which TearDown's CoUninitialize balances.
  // S_FALSE, which CoInitializeEx returns on a thread already initialised, also fails this
  // assertion.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // The viewer then starts from only the profile the test itself writes.
  ClearViewerProfile();
}

void ViewerTest::TearDown() {
  // The test's own server client is released first, so no reference of this fixture remains while
  // the wait below expects the host to end.
  m_server.Release();
  if (m_viewer) {
    const bool closed = CloseViewer();
    EXPECT_TRUE(closed) << "the viewer did not end after WM_CLOSE";
    // On a failed close the screen is saved under the test's name. The viewer object is reset
    // either way.
    if (!closed) SaveScreen("viewer-not-closed-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    m_viewer.reset();
  }
  // The next test's viewer starts its own host: this one ends with no client.
  std::vector<DWORD> hosts;
  // Each poll stores the host processes still running. After a timeout, hosts holds the ones left
  // and the loop below ends them; on success the list is empty and nothing is ended.
  EXPECT_TRUE(WaitFor([&] { return (hosts = ProcessesNamed(L"lumiproxy.exe")).empty(); }, kLimit))
      << "the surrogate host did not end after the viewer";
  for (DWORD host : hosts) EndProcess(host);  // started by COM for this test
  ClearViewerProfile();
  CoUninitialize();
}

void ViewerTest::SaveScreen(const std::string& name) {
  // Covers the primary screen only, as SM_CXSCREEN and SM_CYSCREEN give it; when the capture
  // yields no bitmap, nothing is saved.
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  ttx::com::CBitmap picture(CaptureScreenArea(screen));
  if (picture) SaveScreenshot(picture.Get(), name);
}

const ttx::gen::Service& ViewerTest::Service() {
  // A function-local static, built on the first call only and kept for the rest of the run.
  static const ttx::gen::Service service = ttx::gen::BuildService({kSeed, "QORTEL"});
  return service;
}

// Creates or truncates the file in binary mode. The stream is closed whether or not the write
// succeeds. A failure carries either the path that could not be opened or the message
// WritePageFile left in fault.
testing::AssertionResult WritePageFileAt(const std::wstring& path, const ttx::PageFile& file) {
  std::FILE* stream = _wfopen(path.c_str(), L"wb");
  if (!stream) return testing::AssertionFailure() << "cannot create " << testing::PrintToString(path);
  ttx::CStdioByteSink sink(stream);
  ttx::PageFileFault fault;
  const bool written = ttx::WritePageFile(file, sink, fault);
  std::fclose(stream);
  if (written) return testing::AssertionSuccess();
  return testing::AssertionFailure() << fault.message;
}

const ttx::gen::Page& ViewerTest::PageWithSubPages(int magazine, size_t subPages) {
  // Takes the first page in the service's order whose magazine matches, whose kind is Normal and
  // whose subpage count is exactly subPages.
  for (const ttx::gen::Page& page : Service().pages)
    if (page.magazine == magazine && page.kind == ttx::gen::PageKind::Normal && page.subpages.size() == subPages)
      return page;
  // A non-fatal failure: the caller still gets a page back while the test is already marked
  // failed.
  ADD_FAILURE() << "no page of magazine " << magazine << " with " << subPages << " subpages";
  return Service().pages.front();
}

void ViewerTest::StartViewerWith(const std::wstring& arguments, const std::wstring& program) {
  m_viewer = std::make_unique<CViewerProcess>(arguments, program);
  // These ASSERTs only leave this function, so callers that must stop on them wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(m_viewer->Started());
  ASSERT_TRUE(m_viewer->WaitForWindows(kLimit)) << "no frame window with its status bar and page window";
}

void ViewerTest::StartViewer(const std::wstring& program) {
  // Carries a fatal failure of StartViewerWith up into this function, which would otherwise go on
  // without a viewer.
  ASSERT_NO_FATAL_FAILURE(StartViewerWith({}, program));
  ASSERT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  int drawn = 0;
  // The pane naming page 100 is not taken as the page being drawn; the page window must also show
  // more than 5000 non-black pixels. drawn keeps the last count for the message.
  ASSERT_TRUE(WaitFor([&] { return (drawn = CountNonBlack(ClientPixels(Windows().page))) > 5000; }, kLimit))
      << "non-black pixels of page 100: " << drawn;
}

// Needs a started viewer: m_viewer is dereferenced unchecked, and TearDown calls this only when
// m_viewer is set.
bool ViewerTest::CloseViewer() { return m_viewer->Close(kLimit); }

testing::AssertionResult ViewerTest::WaitForPane(int pane, const std::wstring& text) const {
  std::wstring shown;
  // Polls until the pane matches exactly. shown keeps the last text read, so a timeout reports
  // what the pane showed instead.
  if (WaitFor([&] { return (shown = Pane(pane)) == text; }, kLimit)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "pane " << pane << " shows " << testing::PrintToString(shown)
                                     << ", not " << testing::PrintToString(text);
}

std::wstring ViewerTest::PagePaneText(int magazine, int page) {
  wchar_t text[16];
  // Two hex digits of page follow the displayed magazine digit: magazine 1 with page 0x05 gives
  // "Page 105".
  swprintf(text, std::size(text), L"Page %d%02x", ttx::DisplayMagazine(static_cast<uint8_t>(magazine)), page);
  return text;
}

void ViewerTest::GoTo(int magazine, int page, uint32_t packedSelection) {
  const ttx::PageAddress address{ttx::kCurrentStation, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                                 0, {}};
  // Only a page on screen enters the history: ask again while the viewer
  // shows it as missing (its page number green).
  EXPECT_TRUE(WaitFor(
      [&] {
        WaitUntilReceived(magazine, page);
        // Each attempt waits until the server has the page, sends WM_TT_GOTOPAGE with the packed
        // address and packedSelection, lets the viewer handle it, then reads the number's colour.
        // The outer WaitFor repeats the whole attempt.
        SendRegistered(Windows().frame, L"WM_TT_GOTOPAGE", ttx::PackPageAddress(address), packedSelection);
        Settle();
        return !PageNumberGreen(Windows().page);
      },
      kLimit))
      << "the viewer shows " << testing::PrintToString(PagePaneText(magazine, page)) << " as missing";
  EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(magazine, page)));
}

void ViewerTest::Command(UINT command) const {
  // A zero high word in wParam marks WM_COMMAND as a menu command. Posting returns at once; Settle
  // waits until the viewer has run it.
  PostMessageW(Windows().frame, WM_COMMAND, command, 0);
  Settle();
}

void ViewerTest::Type(const std::wstring& characters) const {
  // An lParam of 1 gives each WM_CHAR a repeat count of one.
  for (wchar_t character : characters) PostMessageW(Windows().page, WM_CHAR, character, 1);
  Settle();
}

bool ViewerTest::ButtonEnabled(UINT command) const {
  const std::optional<BYTE> state = ToolBarButtonState(FindToolBar(Windows().frame), command);
  // False when the toolbar or button cannot be found, as well as when its state lacks
  // TBSTATE_ENABLED.
  return state && (*state & TBSTATE_ENABLED);
}

// WS_CAPTION is two style bits; only when neither is set is the frame taken as full screen.
bool ViewerTest::FullScreen() const { return (GetWindowLongW(Windows().frame, GWL_STYLE) & WS_CAPTION) == 0; }

void ViewerTest::Settle() const {
  // Non-fatal, so a test's later checks still run when the queue is not reached in time.
  EXPECT_TRUE(WaitForQueue(Windows().frame, kLimit)) << "the viewer did not reach the messages posted to it";
}

void ViewerTest::PressKey(WORD key, WORD modifier) const {
  const HWND frame = Windows().frame;
  // SendInput goes to the foreground window, and SetForegroundWindow can be refused, so it is
  // retried until the frame really is in front.
  ASSERT_TRUE(WaitFor([&] { return SetForegroundWindow(frame) && GetForegroundWindow() == frame; }, kLimit))
      << "the viewer did not come to the foreground";
  const auto keyInput = [](WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
  };
  std::vector<INPUT> inputs;
  // The modifier goes down before the key and up after it. Ctrl with 'F' sends Ctrl down, F down,
  // F up, Ctrl up: four events, or two without a modifier.
  if (modifier) inputs.push_back(keyInput(modifier, false));
  inputs.push_back(keyInput(key, false));
  inputs.push_back(keyInput(key, true));
  if (modifier) inputs.push_back(keyInput(modifier, true));
  // SendInput returns how many events it inserted; fewer than given means the input was blocked.
  EXPECT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

void ViewerTest::ChooseFromDropDown(UINT command, int item, const char* screenshot) const {
  const HWND toolBar = FindToolBar(Windows().frame);
  const std::optional<RECT> rect = ToolBarButtonRect(toolBar, command);
  ASSERT_TRUE(rect) << "no toolbar button " << command;
  // An item under the pointer would be chosen before the keys move on.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  // Three pixels in from the button's right edge, at its vertical middle, where a drop-down arrow
  // lies. A button spanning 70 to 100 across and 2 to 24 down is pressed at (97, 13).
  const LPARAM arrow = MAKELPARAM(rect->right - 3, (rect->top + rect->bottom) / 2);
  PostMessageW(toolBar, WM_LBUTTONDOWN, MK_LBUTTON, arrow);
  const HWND popup = WaitForPopupMenu();
  ASSERT_NE(popup, nullptr) << "no menu below toolbar button " << command;
  if (screenshot) {
    EXPECT_EQ(SaveWindowScreenshot(popup, screenshot), S_OK);
  }
  // item counts from zero: k runs from 0 to item inclusive, so item 2 sends three Down presses
  // before Enter.
  for (int k = 0; k <= item; ++k) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, kLimit)) << "the menu stayed open";
  // Matches the WM_LBUTTONDOWN above at the same point, sent only after the menu has closed.
  PostMessageW(toolBar, WM_LBUTTONUP, 0, arrow);
}

void ViewerTest::ChooseLastContextMenuItem(POINT client, const char* screenshot) const {
  POINT screen = client;
  // WM_CONTEXTMENU carries screen coordinates, so the page window's client point is converted
  // first.
  ClientToScreen(Windows().page, &screen);
  PostMessageW(Windows().page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Windows().page),
               MAKELPARAM(screen.x, screen.y));
  const HWND popup = WaitForPopupMenu();
  ASSERT_NE(popup, nullptr) << "no context menu";
  EXPECT_HR(SaveWindowScreenshot(popup, screenshot), S_OK);
  // With no item selected, Up moves to the menu's last item, which Enter then chooses.
  PostMessageW(popup, WM_KEYDOWN, VK_UP, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, kLimit)) << "the context menu stayed open";
}

HWND ViewerTest::WaitForPopupMenu() const {
  HWND popup = nullptr;
  const bool drawn = WaitFor(
      [&] {
        // "#32768" is the system's class name for menu windows; only one in the viewer's own
        // process counts.
        popup = FindProcessWindow(ViewerId(), L"#32768");
        return popup && CountNonBlack(ClientPixels(popup)) > 0;
      },
      kLimit);
  // The message tells a menu window never found from one never drawn; both cases return null.
  EXPECT_TRUE(drawn) << (popup ? "the menu was never drawn" : "no menu opened");
  return drawn ? popup : nullptr;
}

// Qualified with ttxtest:: so the call reaches the namespace's free function of the same name
// rather than this member.
SIZE ViewerTest::PageImageSize() const { return ttxtest::PageImageSize(Windows().page); }

std::optional<ttx::PageRecord> ViewerTest::FetchPage(int magazine, int page, uint8_t subPage) {
  // Created on the first call only; after a failed creation m_server stays empty and the next call
  // tries again.
  if (!m_server) {
    const HRESULT hr = m_server.CreateInstance(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER);
    EXPECT_EQ(hr, S_OK) << "the test's client of the server";
    if (FAILED(hr)) return std::nullopt;
    // One host, one cache: the test sees the pages the viewer sees.
    EXPECT_EQ(ProcessesNamed(L"lumiproxy.exe").size(), 1u) << "the test's client started a host of its own";
  }
  short station = 0;
  if (m_server->GetStation(&station) != S_OK) return std::nullopt;
  ttx::PageRecord record{};
  // The requested subpage goes in by pointer; what the call leaves there is not read.
  BYTE delivered = subPage;
  // Any result other than S_OK, S_FALSE included, gives an empty optional, as a failed GetStation
  // does.
  if (m_server->GetTeletextPage(station, static_cast<BYTE>(magazine), static_cast<BYTE>(page), &delivered,
                                reinterpret_cast<TELETEXT_PAGE*>(&record), 0) != S_OK)
    return std::nullopt;
  return record;
}

void ViewerTest::WaitUntilReceived(int magazine, int page) {
  EXPECT_TRUE(WaitFor([&] { return FetchPage(magazine, page).has_value(); }, kLimit))
      << "the server has no page " << testing::PrintToString(PagePaneText(magazine, page));
}

std::unique_ptr<ttx::CLinkCollection> ViewerTest::RenderedLinks(const ttx::PageRecord& record,
                                                                 std::vector<ttx::LinkFactory> detectors) const {
  const SIZE size = PageImageSize();
  RecordingCanvas canvas(size.cx, size.cy);
  // The detectors move into the collection, which RenderPage fills through links.get(). The
  // collection is returned even when rendering fails.
  auto links = std::make_unique<ttx::CLinkCollection>(std::move(detectors));
  EXPECT_TRUE(ttx::RenderPage(canvas, record, ttx::kPageCells, size.cx, size.cy, {}, nullptr, links.get()));
  return links;
}

PixelImage ViewerTest::RenderedPicture(const ttx::PageRecord& record, const std::wstring& fontName) const {
  const SIZE size = PageImageSize();
  ttx::display::CPageBitmapRenderer renderer;
  renderer.FontName = fontName;
  STGMEDIUM medium{};
  if (FAILED(renderer.RenderToBitmap(record, ttx::kPageCells, size.cx, size.cy, &medium))) return {};
  // Pixels are copied out before ReleaseStgMedium frees the medium's bitmap. A failed render gives
  // an empty picture.
  PixelImage picture = BitmapPixels(medium.hBitmap);
  ReleaseStgMedium(&medium);
  return picture;
}

int ViewerTest::PixelsDifferingFrom(const ttx::PageRecord& record, const std::wstring& fontName) const {
  const SIZE image = PageImageSize();
  const std::optional<ttx::CellLayout> layout = ttx::LayOutCells(ttx::kPageCells, image.cx, image.cy);
  const PixelImage expected = RenderedPicture(record, fontName);
  const PixelImage shown = ClientPixels(Windows().page);
  if (!layout || expected.Empty() || shown.Empty()) return -1;
  int differing = 0;
  // Rows start at the header row's height, so a header 20 pixels high leaves y 0 to 19 out.
  for (int y = layout->grid.rowHeights[0]; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) differing += shown.At(kPageMargin + x, kPageMargin + y) != expected.At(x, y);
  return differing;
}

}  // namespace ttxtest

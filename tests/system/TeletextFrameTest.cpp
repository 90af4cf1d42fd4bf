// The viewer's frame and page window in the test's own process, connected
// to a teletext server of the test's own (registered as the lumiserver
// class for this process, so the page window's CoCreateInstanceEx finds it):
// what another process cannot see or cause.  Menus live in the process that
// made them, so the "Fast Text" submenu and the states of the navigation
// commands are read here; the real server never refuses a station change
// and Wine creates no remote class, so the fake server refuses one and
// stands behind the "Server" value.  The broadcast
// clock is set through a clock setter that records, never the machine's.
// The search dialog is driven against a search the test reports itself
// through the dialog's sink.
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BroadcastClock.h"
#include "ComPtr.h"
#include "FavoriteItem.h"
#include "FrameMenus.h"
#include "HResultAssertions.h"
#include "HostProcess.h"
#include "PacketBuilder.h"
#include "PageAddress.h"
#include "PageRecord.h"
#include "Profile.h"
#include "SingleInterfaceObject.h"
#include "CellSelection.h"
#include "TeletextFrame.h"
#include "TtMessages.h"
#include "ViewerIds.h"
#include "lumiserver.h"

namespace {

using namespace std::chrono_literals;
using ttx::PageAddress;
using ttx::PageRecord;
using ttx::display::CTeletextFrame;

// This class ID is used only by the Server-value test, which registers the test factory under it.
constexpr CLSID kRemoteServerClass = {0xBA99F0CB, 0xD4F1, 0x41A5, {0x94, 0xC0, 0x6F, 0x23, 0x0F, 0x39, 0xCD, 0x78}};

// A page of magazine `magazine` (0-7) whose row 24 and X/27/0 packet carry
// `row24` and `links`, with header controls `controls`.
PageRecord MakePage(int magazine, int page, const std::string& row24, const std::array<ttx::gen::PageLink, 6>& links,
                    ttx::gen::ControlSet controls = 0) {
  // The record is cleared first, so every row not set below holds its cleared contents.
  PageRecord record;
  ttx::ClearPageRecord(record);
  const ttx::gen::Packet header = ttx::gen::HeaderPacket({magazine, page, 0, controls, 0}, "QORTEL");
  // The header goes in `Header`. Display rows are stored at row minus one, so row 1 is
  // `Display[0]` and row 24 is `Display[23]`.
  std::copy(header.begin(), header.end(), record.Header);
  const ttx::gen::Packet title = ttx::gen::DisplayRowPacket(magazine, 1, "A page of the test's own");
  std::copy(title.begin(), title.end(), record.Display[0]);
  const ttx::gen::Packet prompt = ttx::gen::DisplayRowPacket(magazine, 24, row24);
  std::copy(prompt.begin(), prompt.end(), record.Display[23]);
  const ttx::gen::Packet linkPacket = ttx::gen::LinkPacket(magazine, links);
  // The link packet goes into the first `FastText` slot, which is where the menus and the Index
  // command find the links.
  std::copy(linkPacket.begin(), linkPacket.end(), record.FastText[0]);
  return record;
}

// The test's teletext server: the pages the test puts in, one station name
// per station, station changes refused for the stations the test names,
// the packet 8/30 row of each station that has one, and every call
// recorded by name.
class CTestServer final : public CSingleInterfaceObject<ITeletextServer> {
 public:
  // Keyed by station, magazine and page, so the same page number can exist on several stations.
  std::map<std::tuple<short, BYTE, BYTE>, PageRecord> pages;
  std::set<short> refusedStations;
  std::map<short, std::array<BYTE, 42>> serviceData;
  // Cleared by a test before a station change, so that only the new registration is counted.
  std::vector<short> serviceDataAdvised;  // the station of each AdviseServiceData
  // The last search started: its arguments and sink; the searches ended.
  std::wstring searchPhrase;
  // In order: all words, match case, whole word, and report progress. The search test expects {0,
  // 1, 0, 1}.
  std::array<long, 4> searchFlags{};  // all words, case, whole word, progress
  ComPtr<ISearchAdvise> searchSink;
  std::vector<unsigned long> searchesEnded;
  // A fixed cookie, so tests can check that EndTeletextSearch receives it.
  static constexpr DWORD kSearchCookie = 77;
  std::vector<std::string> calls;
  short station = 0;
  // GetNumStations reports this. The Channels test sets it to 1 to grey the submenu.
  short stationCount = 3;

  bool Called(const std::string& name) const { return std::count(calls.begin(), calls.end(), name) > 0; }

  // The requested subpage is ignored. When a page is found, subpage 0 is reported and the stored
  // record is copied over the caller's buffer as a PageRecord.
  STDMETHODIMP GetTeletextPage(short Channel, BYTE Magazine, BYTE Page, BYTE* SubPage, TELETEXT_PAGE* p,
                               long) noexcept override {
    calls.push_back("GetTeletextPage");
    const auto found = pages.find({Channel, Magazine, Page});
    if (found == pages.end()) return S_FALSE;
    *SubPage = 0;
    *reinterpret_cast<PageRecord*>(p) = found->second;
    return S_OK;
  }
  // The row is always zeroed and S_FALSE returned. The call is recorded so that a test can tell
  // whether the live clock fetched a header.
  STDMETHODIMP GetHeaderRow(short, BYTE, BYTE Row[42]) noexcept override {
    calls.push_back("GetHeaderRow");
    std::fill(Row, Row + 42, BYTE{0});
    return S_FALSE;
  }
  STDMETHODIMP GetNumStations(short* count) noexcept override {
    *count = stationCount;
    return S_OK;
  }
  // Page windows show these as "Station N", which the refused-station test compares.
  STDMETHODIMP GetStationName(short Station, BSTR* name) noexcept override {
    *name = SysAllocString((L"Station " + std::to_wstring(Station)).c_str());
    return S_OK;
  }
  // A refused station returns E_FAIL and leaves `station` as it was. The call is recorded either
  // way.
  STDMETHODIMP SetStation(short Station) noexcept override {
    calls.push_back("SetStation");
    if (refusedStations.count(Station)) return E_FAIL;
    station = Station;
    return S_OK;
  }
  STDMETHODIMP AdvisePage(short, BYTE, BYTE, BYTE, DWORD* cookie, IUnknown*) noexcept override {
    return Advise("AdvisePage", cookie);
  }
  STDMETHODIMP UnAdvisePage(DWORD*) noexcept override {
    calls.push_back("UnAdvisePage");
    return S_OK;
  }
  STDMETHODIMP AdviseHeader(short, BYTE, DWORD* cookie, IUnknown*) noexcept override {
    return Advise("AdviseHeader", cookie);
  }
  // Unlike UnAdvisePage, this call is not recorded.
  STDMETHODIMP UnAdviseHeader(DWORD*) noexcept override { return S_OK; }
  STDMETHODIMP AdviseStation(DWORD* cookie, IUnknown*) noexcept override { return Advise("AdviseStation", cookie); }
  STDMETHODIMP UnAdviseStation(DWORD*) noexcept override { return S_OK; }
  STDMETHODIMP StartTeletextSearch(BSTR phrase, long allWords, long matchCase, long wholeWord, DWORD* cookie,
                                   IUnknown* sink, long reportProgress) noexcept override {
    *cookie = 0xFFFFFFFF;
    // The cookie is set to 0xFFFFFFFF before anything can fail, so a refused start never leaves
    // kSearchCookie behind. Any earlier search's sink is dropped first.
    searchSink = nullptr;
    const HRESULT hr = sink->QueryInterface(IID_ISearchAdvise, reinterpret_cast<void**>(searchSink.Receive()));
    if (FAILED(hr)) return hr;
    // SysStringLen bounds the copy, so the phrase arrives whole even when it is very long.
    searchPhrase.assign(phrase, SysStringLen(phrase));
    searchFlags = {allWords, matchCase, wholeWord, reportProgress};
    *cookie = kSearchCookie;
    return S_OK;
  }
  STDMETHODIMP EndTeletextSearch(unsigned long cookie) noexcept override {
    searchesEnded.push_back(cookie);
    // The sink is dropped once the search is ended, so later hits cannot reach the server's copy.
    searchSink = nullptr;
    return S_OK;
  }
  // Reports 1 for a stored page and 0 otherwise, since each stored page stands for a single
  // subpage.
  STDMETHODIMP GetNumSubPages(short Channel, BYTE Magazine, BYTE Page, BYTE* count) noexcept override {
    *count = pages.count({Channel, Magazine, Page}) ? 1 : 0;
    return S_OK;
  }
  STDMETHODIMP GetStation(short* current) noexcept override {
    *current = station;
    return S_OK;
  }
  STDMETHODIMP StopCache() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP StartCache(IUnknown*, IUnknown*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ClearCache(short) noexcept override {
    calls.push_back("ClearCache");
    return S_OK;
  }
  // Only magazine 0, packet 30 and designation code 0 are answered from `serviceData`. Every other
  // request, or a station without a row, gets a zeroed row and S_FALSE.
  STDMETHODIMP GetServiceData(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode,
                              BYTE Row[42]) noexcept override {
    const auto found = serviceData.find(Channel);
    if (found == serviceData.end() || Magazine != 0 || Packet != 30 || DesCode != 0) {
      std::fill(Row, Row + 42, BYTE{0});
      return S_FALSE;
    }
    std::copy(found->second.begin(), found->second.end(), Row);
    return S_OK;
  }
  STDMETHODIMP AdviseServiceData(short Channel, BYTE, BYTE, BYTE, DWORD* cookie, IUnknown*) noexcept override {
    // The station is recorded before advising, so a test can see which station the sink was
    // registered for.
    serviceDataAdvised.push_back(Channel);
    return Advise("AdviseServiceData", cookie);
  }
  STDMETHODIMP UnAdviseServiceData(DWORD*) noexcept override { return S_OK; }
  STDMETHODIMP RegisterSurrogate(BSTR, BSTR, long) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP AdviseSpecial(short, _SpecialAdvise, DWORD*, IUnknown*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP UnAdviseSpecial(DWORD*) noexcept override { return E_NOTIMPL; }

 private:
  // Cookies count up from 1 across all advise methods.
  HRESULT Advise(const char* name, DWORD* cookie) {
    calls.push_back(name);
    *cookie = ++m_lastCookie;
    return S_OK;
  }

  DWORD m_lastCookie = 0;
};

// Hands out the one test server.
class CTestServerFactory final : public CSingleInterfaceObject<IClassFactory> {
 public:
  explicit CTestServerFactory(ITeletextServer* server) : m_server(server) {}

  // Every instance is the same server. The factory only hands out the interface asked for, and it
  // refuses aggregation.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) noexcept override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return m_server->QueryInterface(riid, object);
  }
  STDMETHODIMP LockServer(BOOL) noexcept override { return S_OK; }

 private:
  // The server is held without a reference of the factory's own. TearDown releases the factory
  // before the server.
  ITeletextServer* m_server;
};

// Records the clock settings instead of making them.
class CRecordingClockSetter final : public ttx::IClockSetter {
 public:
  // Stores each time instead of setting the machine's clock, so tests can compare what would have
  // been set.
  void SetClock(const ttx::UtcDateTime& time) override { times.push_back(time); }
  std::vector<ttx::UtcDateTime> times;
};

// A hidden top-level window that counts the WM_TIMECHANGE broadcasts.
class CTimeChangeListener {
 public:
  // The window is a popup with no WS_VISIBLE, so it stays hidden, but as a top-level window it
  // still receives WM_TIMECHANGE broadcasts. The class registration is not checked, and the count
  // is reset for each test.
  CTimeChangeListener() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.lpszClassName = L"TeletextFrameTestTimeChange";
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    s_count = 0;
  }
  ~CTimeChangeListener() { DestroyWindow(m_window); }
  bool Created() const { return m_window != nullptr; }
  int Count() const { return s_count; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMECHANGE) ++s_count;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // The counter is static because the window procedure is static. It is shared by every listener.
  static inline int s_count = 0;
  HWND m_window = nullptr;
};

// The packet 8/30 row of a station: spaces, with `time` in bytes 12-17.
std::array<BYTE, 42> ServiceDataRow(const std::array<BYTE, 6>& time) {
  // GetServiceData copies all 42 bytes, so each byte outside the time field must be set as well.
  std::array<BYTE, 42> row;
  row.fill(0x20);
  std::copy(time.begin(), time.end(), row.begin() + 12);
  return row;
}

// Modified Julian Date 53377, 12:34:56: 2005-01-07.
constexpr std::array<BYTE, 6> kExampleTime = {0x06, 0x44, 0x88, 0x23, 0x45, 0x67};
// This is what the frame should pass to the clock setter for kExampleTime.
const ttx::UtcDateTime kExampleUtc{2005, 1, 7, 12, 34, 56};

class TeletextFrameTest : public testing::Test {
 protected:
  TeletextFrameTest() : m_profile(L"Velmor Tessaline Tests", L"TeletextFrameTest") {}

  // Any profile left by an earlier run is deleted first. The factory is registered as a local
  // server for this process's class, so the page window's creation call reaches the test server.
  // The pages give the tests links, a newsflash and an index target.
  void SetUp() override {
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str());
    m_server = new CTestServer;
    m_factory = new CTestServerFactory(m_server);
    ASSERT_EQ(CoRegisterClassObject(CLSID_lumiserver, m_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                    &m_registration),
              S_OK);
    using ttx::gen::PageLink;
    // On page 100, row 24 carries the News and Sport prompts, and its links go to 200 and 300. The
    // Fast Text menu lists these as red and green.
    m_server->pages[{0, 1, 0x00}] = MakePage(1, 0x00, "\x01News\x02Sport", {PageLink{2, 0x00}, PageLink{3, 0x00}});
    // Page 150 has the same prompts and links, but header control C5 makes it a newsflash, and the
    // test below expects its menu to be empty.
    m_server->pages[{0, 1, 0x50}] =
        MakePage(1, 0x50, "\x01News\x02Sport", {PageLink{2, 0x00}, PageLink{3, 0x00}},
                 ttx::gen::ControlBit(ttx::Control::C5));
    m_server->pages[{0, 2, 0x00}] = MakePage(2, 0x00, "", {});
    // Page 120 fills the first and sixth link slots. The Index test goes to the sixth, page 444.
    m_server->pages[{0, 1, 0x20}] = MakePage(1, 0x20, "\x01News", {PageLink{2, 0x00}, {}, {}, {}, {}, PageLink{4, 0x44}});
    m_server->pages[{0, 4, 0x44}] = MakePage(4, 0x44, "", {});
  }

  void TearDown() override {
    // The frame goes first so it releases its server connections before the class is revoked and
    // the objects are released.
    m_frame.reset();
    CoRevokeClassObject(m_registration);
    m_factory->Release();
    m_server->Release();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str());
    OleUninitialize();
  }

  void CreateFrame() {
    // The profile is passed to the frame, so settings written by a test before this call take
    // effect.
    m_frame = std::make_unique<CTeletextFrame>(m_profile);
    ASSERT_TRUE(m_frame->Create(SW_SHOW, std::nullopt));
    // Pumping runs the messages that Create posted.
    Pump();
  }

  // Runs the messages that are waiting, and the frame's idle updates.
  void Pump() const {
    MSG message;
    // Every waiting message of the thread is dispatched, then OnIdle runs the frame's idle
    // updates, such as menu and command states.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    m_frame->OnIdle();
  }

  void GoTo(const PageAddress& address) const {
    // The address travels packed in wParam of the registered GotoPage message.
    SendMessageW(m_frame->Hwnd(), TtMessages::Get().GotoPage, ttx::PackPageAddress(address), 0);
    Pump();
  }

  HMENU FastTextMenu() const {
    return GetSubMenu(GetSubMenu(GetMenu(m_frame->Hwnd()), ttx::display::kViewMenuPosition),
                      ttx::display::kFastTextMenuPosition);
  }
  // The greyed state is stored on the item in the View menu, not on the submenu, so it is read by
  // position there.
  bool FastTextMenuGreyed() const {
    const HMENU view = GetSubMenu(GetMenu(m_frame->Hwnd()), ttx::display::kViewMenuPosition);
    return (GetMenuState(view, ttx::display::kFastTextMenuPosition, MF_BYPOSITION) & MF_GRAYED) != 0;
  }
  static std::wstring ItemText(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    std::wstring trimmed = text;
    // The text is read into a 64-character buffer. Trailing spaces are trimmed; for an all-space
    // or empty text, find_last_not_of gives npos, and npos + 1 is 0, which erases everything.
    trimmed.erase(trimmed.find_last_not_of(L' ') + 1);
    return trimmed;
  }
  // The station's service data changed, as the page window's sink says.
  void ServiceDataChanged() const {
    // This is the message the page window's service-data sink would send. Pumping afterwards lets
    // its redraw and any clock setting run.
    SendMessageW(m_frame->PageWindow()->Hwnd(), TtMessages::Get().ServiceDataChanged, 0, 0);
    Pump();
  }
  // As a menu item shows the command: the answer of the first target on the route.
  bool Enabled(UINT command) const { return m_frame->Router().QueryState(command).enabled; }
  bool Checked(UINT command) const { return m_frame->Router().QueryState(command).checked; }

  // The profile names the registry key that SetUp and TearDown delete.
  ttx::ui::CProfile m_profile;
  CTestServer* m_server = nullptr;
  CTestServerFactory* m_factory = nullptr;
  DWORD m_registration = 0;
  std::unique_ptr<CTeletextFrame> m_frame;
};

TEST_F(TeletextFrameTest, TheFastTextMenuListsThePagesLinksAndIsGreyedWithoutThem) {
  CreateFrame();
  HMENU fastText = FastTextMenu();
  ASSERT_NE(fastText, nullptr);
  ASSERT_EQ(GetMenuItemCount(fastText), 2);
  // Item 0 is red and item 1 is green, and each is named after the prompt text in row 24.
  EXPECT_EQ(GetMenuItemID(fastText, 0), static_cast<UINT>(CmdFastTextRed));
  EXPECT_EQ(ItemText(fastText, 0), L"News");
  EXPECT_EQ(GetMenuItemID(fastText, 1), static_cast<UINT>(CmdFastTextGreen));
  EXPECT_EQ(ItemText(fastText, 1), L"Sport");
  EXPECT_FALSE(FastTextMenuGreyed());
  EXPECT_TRUE(Enabled(CmdFastTextGreen));
  // Page 100's third link slot is empty, so yellow has nothing to follow.
  EXPECT_FALSE(Enabled(CmdFastTextYellow));

  // A newsflash page carries no links.
  GoTo({ttx::kCurrentStation, 1, 0x50, 0, {}});
  EXPECT_EQ(GetMenuItemCount(FastTextMenu()), 0);
  EXPECT_TRUE(FastTextMenuGreyed());
  EXPECT_FALSE(Enabled(CmdFastTextRed));
  m_frame->HandleCommand(CmdFastTextRed);  // as Ctrl+R does: nothing to follow
  Pump();
  // Running the red command on the newsflash must leave the page at 150.
  EXPECT_EQ(m_frame->PageWindow()->Address().Page, 0x50);

  // Back on page 100, green follows its second link; full screen and back
  // rebuilds the menu of the new menu bar.
  GoTo({ttx::kCurrentStation, 1, 0x00, 0, {}});
  m_frame->HandleCommand(CmdFastTextGreen);
  Pump();
  // Green followed the second link, which is page 300.
  EXPECT_EQ(m_frame->PageWindow()->Address().Magazine, 3);
  GoTo({ttx::kCurrentStation, 1, 0x00, 0, {}});
  m_frame->HandleCommand(CmdToggleFullScreen);
  m_frame->HandleCommand(CmdToggleFullScreen);
  // Leaving full screen brings back a new menu bar, which must again list the two links.
  EXPECT_EQ(GetMenuItemCount(FastTextMenu()), 2);
}

TEST_F(TeletextFrameTest, IndexGoesToTheIndexLinkOfTheLatestPageWithFastTextData) {
  CreateFrame();
  // Page 100's sixth link slot is empty, so the index is disabled at first.
  EXPECT_FALSE(Enabled(CmdGoIndex)) << "page 100 gives no index";
  GoTo({ttx::kCurrentStation, 1, 0x20, 0, {}});
  EXPECT_TRUE(Enabled(CmdGoIndex));
  GoTo({ttx::kCurrentStation, 2, 0x00, 0, {}});
  // The index is remembered from page 120, because page 200 has no link data to replace it.
  EXPECT_TRUE(Enabled(CmdGoIndex)) << "a page without links forgot the index";
  m_frame->Router().Route(CmdGoIndex);
  Pump();
  // The index link is taken as it is stored: station 0, page 444.
  EXPECT_EQ(m_frame->PageWindow()->Address(), (PageAddress{0, 4, 0x44, 0, {}}));
  m_frame->Router().Route(CmdGoBack);
  Pump();
  // Going back returns to page 200, which shows that Index entered the history.
  EXPECT_EQ(m_frame->PageWindow()->Address().Page, 0x00) << "Index did not enter the history";

  // Show Links is checked by default, and routing the command toggles it.
  EXPECT_TRUE(Checked(CmdToggleShowLinks));
  m_frame->Router().Route(CmdToggleShowLinks);
  EXPECT_FALSE(Checked(CmdToggleShowLinks));
}

TEST_F(TeletextFrameTest, PrintIsDisabledWithoutAPrinter) {
  CreateFrame();
  DWORD needed = 0, count = 0;
  // With no buffer, the call only reports how many bytes are needed. Zero means no printers are
  // installed.
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  ASSERT_EQ(needed, 0u) << "this test's prefix has a printer";
  // A page is shown, so only the missing printer can disable Print.
  ASSERT_TRUE(m_frame->PageWindow()->LivePageShown());
  EXPECT_FALSE(Enabled(CmdPrint));
  // Run anyway (as a stray message would), it opens no dialog and prints nothing.
  m_frame->Router().Route(CmdPrint);
  // "#32770" is the window class of standard dialogs, so no dialog titled "Print" may appear.
  Pump();
  EXPECT_EQ(FindWindowW(L"#32770", L"Print"), nullptr);
}

TEST_F(TeletextFrameTest, NavigationCommandsAreEnabledAndCheckedByThePageWindowsState) {
  CreateFrame();
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();
  for (UINT command : {CmdSelectAll, CmdNextPage, CmdPreviousPage, CmdNextSubPage, CmdLastSubPage, CmdReveal,
                       CmdSaveAs, CmdCopy, CmdAddFavorite, CmdSearch, CmdOpen, CmdHelp, CmdChannels})
    EXPECT_TRUE(Enabled(command)) << command;
  // Back and Forward have no history to move through, and no packet 8/30 has arrived for Sync
  // Clock.
  for (UINT command : {CmdGoBack, CmdGoForward, CmdSyncClock}) EXPECT_FALSE(Enabled(command)) << command;
  EXPECT_TRUE(Checked(CmdChannel0));
  EXPECT_FALSE(Checked(CmdChannel1));
  m_frame->Router().Route(CmdReveal);
  // Reveal disables itself once the page has been revealed.
  EXPECT_FALSE(Enabled(CmdReveal)) << "revealed twice";
  m_frame->Router().Route(CmdSelectAll);
  EXPECT_EQ(page.Selection(), ttx::WholePage());
  m_frame->Router().Route(CmdNextPage);  // page 101 is missing
  Pump();
  // Page 101 is missing, but the address still moves to it. With nothing shown, the selection is
  // empty and the page-dependent commands are disabled.
  EXPECT_EQ(page.Address().Page, 0x01);
  EXPECT_FALSE(page.Selection());
  EXPECT_TRUE(Enabled(CmdReveal)) << "a new page is shown concealed";
  for (UINT command : {CmdSelectAll, CmdNextSubPage, CmdSaveAs}) EXPECT_FALSE(Enabled(command)) << command;

  // Page 100 is added on station 2 first, so the station change has a page to show.
  m_server->pages[{2, 1, 0x00}] = MakePage(1, 0x00, "", {});
  m_frame->Router().Route(CmdChannel2);
  Pump();
  EXPECT_EQ(m_server->station, 2);
  // The server accepted the station, and the page window's address moved to station 2.
  EXPECT_EQ(page.Address().Channel, 2);
  EXPECT_TRUE(Checked(CmdChannel2));
  EXPECT_FALSE(Checked(CmdChannel0));
}

TEST_F(TeletextFrameTest, TheChannelsMenuIsGreyedForASingleStation) {
  // A frame is created and destroyed for each count, because the count is read when the frame
  // starts.
  for (short stations : {short{3}, short{1}}) {
    SCOPED_TRACE(stations);
    m_server->stationCount = stations;
    CreateFrame();
    const HMENU go = GetSubMenu(GetMenu(m_frame->Hwnd()), ttx::display::kGoMenuPosition);
    ASSERT_NE(GetSubMenu(go, ttx::display::kChannelsMenuPosition), nullptr) << "no Channels submenu there";
    // WM_INITMENUPOPUP is sent by hand, since no menu is opened. The lParam carries the Go menu's
    // position, as the system would pass it.
    SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(go), ttx::display::kGoMenuPosition);
    const bool greyed = (GetMenuState(go, ttx::display::kChannelsMenuPosition, MF_BYPOSITION) & MF_GRAYED) != 0;
    EXPECT_EQ(greyed, stations == 1);
    m_frame.reset();
  }
}

TEST_F(TeletextFrameTest, TheShownPageHoldsStillOnlyWhileDigitsAreTyped) {
  CreateFrame();
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();
  const auto type = [&](wchar_t character) {
    SendMessageW(page.Hwnd(), WM_CHAR, character, 1);
    Pump();
  };
  m_server->calls.clear();
  // Typing the first digit drops the page's advise connection, so the shown page stops updating.
  type(L'2');
  EXPECT_TRUE(m_server->Called("UnAdvisePage"));
  m_server->calls.clear();
  type(L'\b');
  // Backspace clears the digits and registers the page again.
  EXPECT_TRUE(m_server->Called("AdvisePage")) << "the page no longer follows after Backspace";
  type(L'2');
  type(L'0');
  type(L'0');
  EXPECT_EQ(page.Address(), (PageAddress{0, 2, 0x00, 0, {}}));
  // The history holds the start page, 100, and then 200.
  ASSERT_EQ(page.History().Entries().size(), 2u);
  EXPECT_EQ(page.History().Entries().back(), page.Address());
}

TEST_F(TeletextFrameTest, HistoryMenusListTheEntriesNearestFirst) {
  const std::vector<PageAddress> entries = {{0, 1, 0x23, 1, {}}, {0, 0, 0x99, 0, {}}};
  HMENU menu = ttx::display::CreateHistoryMenu(entries);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(TTX_HISTORY_COMMAND_FIRST));
  // Subpages appear one-based and magazine 0 appears as 8: {0, 0, 0x99, 0} is "899" subpage 1.
  EXPECT_EQ(ItemText(menu, 0), L"Page: 123 Sub Page: 2");
  EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(TTX_HISTORY_COMMAND_FIRST + 1));
  EXPECT_EQ(ItemText(menu, 1), L"Page: 899 Sub Page: 1");
  DestroyMenu(menu);
}

TEST_F(TeletextFrameTest, ARefusedStationChangeLeavesTheStationAsItWas) {
  m_server->refusedStations = {1};
  CreateFrame();
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();
  const UINT changeChannel = TtMessages::Get().ChangeChannel;
  const PageAddress page200on1{1, 2, 0x00, 0, {}};
  // The new station goes in wParam and the page to show in lParam, packed.
  SendMessageW(page.Hwnd(), changeChannel, 1, ttx::PackPageAddress(page200on1));
  Pump();
  EXPECT_TRUE(m_server->Called("SetStation"));
  EXPECT_EQ(page.StationName(), L"Station 0");
  EXPECT_EQ(page.Address().Channel, 0);
  // After the refusal, page 100 of station 0 stays shown, not page 200 of station 1.
  EXPECT_EQ(page.Address().Magazine, 1) << "the page of the refused station was shown";

  m_server->pages[{2, 2, 0x00}] = MakePage(2, 0x00, "", {});
  const PageAddress page200on2{2, 2, 0x00, 0, {}};
  SendMessageW(page.Hwnd(), changeChannel, 2, ttx::PackPageAddress(page200on2));
  Pump();
  // Station 2 is accepted, so both its name and its page 200 are shown.
  EXPECT_EQ(page.StationName(), L"Station 2");
  EXPECT_EQ(page.Address().Channel, 2);
  EXPECT_EQ(page.Address().Magazine, 2);
}

TEST_F(TeletextFrameTest, WithoutAdvisingThePageIsPolledAndRefreshShowsItAgain) {
  // With AdvisePageUpdate set to 0, the page window polls instead of advising. Page 100 is removed
  // before the frame starts, so no live page is shown at first.
  m_profile.WriteProfileInt(L"Settings", L"AdvisePageUpdate", 0);
  const PageRecord page100 = m_server->pages[{0, 1, 0x00}];
  m_server->pages.erase({0, 1, 0x00});
  CreateFrame();
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();
  EXPECT_FALSE(page.LivePageShown());

  // The page arrives at the server: the polling timer finds it.
  m_server->pages[{0, 1, 0x00}] = page100;
  // Each try pumps messages, so the polling timer can fire. The wait gives up after 10 s.
  EXPECT_TRUE(ttxtest::WaitFor(
      [&] {
        Pump();
        return page.LivePageShown();
      },
      10s))
      << "the missing page was not polled for";
  m_server->calls.clear();
  // Refresh fetches the page again without clearing the cache or advising anything.
  m_frame->Router().Route(CmdRefresh);  // the page window takes it
  EXPECT_TRUE(m_server->Called("GetTeletextPage"));
  EXPECT_FALSE(m_server->Called("ClearCache"));
  for (const char* advise : {"AdvisePage", "AdviseHeader", "AdviseStation", "AdviseServiceData"})
    EXPECT_FALSE(m_server->Called(advise)) << advise;
}

TEST_F(TeletextFrameTest, TheServerValueConnectsToTheRemoteClassWithoutAdvising) {
  DWORD remote = 0;
  // The factory is registered under this class as well, so a connection made through the Server
  // value reaches the test server.
  ASSERT_EQ(CoRegisterClassObject(kRemoteServerClass, m_factory, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  REGCLS_MULTIPLEUSE, &remote),
            S_OK);
  m_profile.WriteProfileString(L"Settings", L"Server", L"teletext-host");
  CreateFrame();
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();
  EXPECT_TRUE(page.LivePageShown());
  EXPECT_EQ(page.Address().Page, 0x00);
  // On that connection the frame makes no advise calls and no SetStation, yet it still shows page
  // 100.
  for (const char* call : {"AdvisePage", "AdviseHeader", "AdviseStation", "AdviseServiceData", "SetStation"})
    EXPECT_FALSE(m_server->Called(call)) << call;
  // The frame is destroyed before the class is revoked, so it lets go of the server first.
  m_frame.reset();
  CoRevokeClassObject(remote);
}

TEST_F(TeletextFrameTest, ARequestSetsTheClockOnceFromTheBroadcastAndTellsEveryWindow) {
  // SyncOnStart asks for one clock setting when the frame starts.
  m_profile.WriteProfileInt(L"Settings", L"SyncOnStart", 1);
  m_server->serviceData[0] = ServiceDataRow(kExampleTime);
  CTimeChangeListener listener;
  ASSERT_TRUE(listener.Created());
  CreateFrame();
  CRecordingClockSetter clock;
  // The setter is swapped in before any service data is reported, so the machine's clock is never
  // touched.
  m_frame->PageWindow()->SetClockSetter(clock);
  // The row is already on the server, but no change has been reported, so the command is still
  // disabled.
  EXPECT_FALSE(m_frame->Router().QueryState(CmdSyncClock).enabled) << "enabled before any packet 8/30";

  ServiceDataChanged();
  EXPECT_EQ(clock.times, std::vector<ttx::UtcDateTime>{kExampleUtc});
  // Setting the clock also broadcasts one WM_TIMECHANGE, which the hidden listener counts.
  EXPECT_EQ(listener.Count(), 1);
  EXPECT_TRUE(m_frame->Router().QueryState(CmdSyncClock).enabled);

  // Once per request: the next packet sets nothing until the command asks.
  ServiceDataChanged();
  EXPECT_EQ(clock.times.size(), 1u);
  // Sync Clock makes a new request, so the next packet sets the clock a second time and broadcasts
  // again.
  m_frame->Router().Route(CmdSyncClock);
  ServiceDataChanged();
  EXPECT_EQ(clock.times.size(), 2u);
  EXPECT_EQ(listener.Count(), 2);
}

TEST_F(TeletextFrameTest, WithoutARequestServiceDataSetsNoClock) {
  m_server->serviceData[0] = ServiceDataRow(kExampleTime);
  CTimeChangeListener listener;
  CreateFrame();
  CRecordingClockSetter clock;
  m_frame->PageWindow()->SetClockSetter(clock);
  ServiceDataChanged();
  ServiceDataChanged();
  // Without SyncOnStart or the command, rows arrive but no clock is set. The command still becomes
  // enabled.
  EXPECT_TRUE(clock.times.empty());
  EXPECT_EQ(listener.Count(), 0);
  EXPECT_TRUE(m_frame->Router().QueryState(CmdSyncClock).enabled);
}

TEST_F(TeletextFrameTest, ServiceDataRedrawsTheLiveClockUnlessThePageKeepsItsOwnHeader) {
  CreateFrame();
  const HWND page = m_frame->PageWindow()->Hwnd();
  // Sent without pumping, so that no tick of the clock's timer comes between.
  const auto headerFetched = [&] {
    m_server->calls.clear();
    SendMessageW(page, TtMessages::Get().ServiceDataChanged, 0, 0);
    return m_server->Called("GetHeaderRow");
  };
  EXPECT_TRUE(headerFetched()) << "the live clock was not brought up to date";
  // Page 150 is a newsflash (C5), so the clock is not drawn over its header.
  GoTo({ttx::kCurrentStation, 1, 0x50, 0, {}});  // a newsflash (C5)
  EXPECT_FALSE(headerFetched()) << "the clock was drawn over a newsflash's own header";
  GoTo({ttx::kCurrentStation, 1, 0x00, 0, {}});
  // With LiveTime turned off, service data brings no header fetch.
  m_frame->Router().Route(CmdToggleLiveTime);
  EXPECT_FALSE(headerFetched()) << "the clock was drawn with LiveTime off";
}

TEST_F(TeletextFrameTest, APendingRequestPassesOverBadPacketsAndTakesTheNewStationsOne) {
  // The request made at start stays pending through every packet that cannot be used.
  m_profile.WriteProfileInt(L"Settings", L"SyncOnStart", 1);
  CreateFrame();
  CRecordingClockSetter clock;
  m_frame->PageWindow()->SetClockSetter(clock);
  ttx::display::CPageWindow& page = *m_frame->PageWindow();

  // No row from the server, then rows with a bad digit or field.
  ServiceDataChanged();
  const std::array<BYTE, 6> damaged[] = {
      {0x00, 0x44, 0x88, 0x23, 0x45, 0x67},  // MJD digit -1
      {0x06, 0xB4, 0x88, 0x23, 0x45, 0x67},  // MJD digit 10
      {0x06, 0x44, 0x88, 0x35, 0x45, 0x67},  // 24 hours
      {0x06, 0x44, 0x88, 0x23, 0x71, 0x67},  // 60 minutes
      {0x06, 0x44, 0x88, 0x23, 0x45, 0x71},  // 60 seconds
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  // Each damaged row is offered in turn, and none of them may set the clock.
  for (const auto& time : damaged) {
    m_server->serviceData[0] = ServiceDataRow(time);
    ServiceDataChanged();
  }
  EXPECT_TRUE(clock.times.empty());

  // Station 1 broadcasts 2024-02-29 23:59:59 (day 60369).
  m_server->serviceData[1] = ServiceDataRow({0x07, 0x14, 0x7A, 0x34, 0x6A, 0x6A});
  // The list is cleared so that only registrations made by the station change are counted.
  m_server->serviceDataAdvised.clear();
  // The change carries no page address (lParam 0). The sink must be registered again for station
  // 1.
  SendMessageW(page.Hwnd(), TtMessages::Get().ChangeChannel, 1, 0);
  Pump();
  EXPECT_EQ(m_server->serviceDataAdvised, std::vector<short>{1}) << "the sink was not registered again";
  ServiceDataChanged();
  // The request was still pending, so station 1's first valid row sets the clock.
  EXPECT_EQ(clock.times, (std::vector<ttx::UtcDateTime>{{2024, 2, 29, 23, 59, 59}}));
}

// ---- the search dialog ----

class SearchDialogTest : public TeletextFrameTest {
 protected:
  // Opens a search dialog through the command, as the menu does.
  void OpenSearch() {
    CreateFrame();
    // Route returns true when some target on the route handled the command.
    ASSERT_TRUE(m_frame->Router().Route(CmdSearch));
    Pump();
    m_dialog = FindSearchDialog();
    ASSERT_NE(m_dialog, nullptr) << "no search dialog";
  }

  // The visible "Search" dialog the frame owns.
  HWND FindSearchDialog() const {
    // Every top-level standard dialog titled "Search" is checked, and only one owned by this frame
    // counts.
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", L"Search"); window;
         window = FindWindowExW(nullptr, window, L"#32770", L"Search")) {
      if (GetWindow(window, GW_OWNER) == m_frame->Hwnd()) return window;
    }
    return nullptr;
  }

  HWND Control(int id) const { return GetDlgItem(m_dialog, id); }
  bool ControlEnabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
  // BM_CLICK makes the button send its click notification to the dialog, just as a mouse click
  // would.
  void Click(int id) const {
    SendMessageW(Control(id), BM_CLICK, 0, 0);
    Pump();
  }
  void TypeKeywords(const std::wstring& text) const {
    // Setting the text raises the edit's change notification, so the dialog updates Find's state
    // when the queue is pumped.
    SetWindowTextW(Control(IDC_SEARCH_KEYWORDS), text.c_str());
    Pump();
  }

  int Rows() const { return static_cast<int>(SendMessageW(Control(IDC_SEARCH_RESULTS), LVM_GETITEMCOUNT, 0, 0)); }
  std::wstring RowText(int row, int column) const {
    wchar_t text[32] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    SendMessageW(Control(IDC_SEARCH_RESULTS), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return text;
  }
  // The row is both selected and focused, and the list reports the change to the dialog.
  void SelectRow(int row) const {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Control(IDC_SEARCH_RESULTS), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    Pump();
  }
  // A double click on row `row`, as the list reports it.
  void DoubleClickRow(int row) const {
    // The notification is built by hand, with the list's window and ID in its header, because no
    // mouse is used.
    NMITEMACTIVATE activate{};
    activate.hdr = {Control(IDC_SEARCH_RESULTS), IDC_SEARCH_RESULTS, static_cast<UINT>(NM_DBLCLK)};
    activate.iItem = row;
    SendMessageW(m_dialog, WM_NOTIFY, IDC_SEARCH_RESULTS, reinterpret_cast<LPARAM>(&activate));
    Pump();
  }

  int ProgressPosition() const {
    return static_cast<int>(SendMessageW(Control(IDC_SEARCH_PROGRESS), PBM_GETPOS, 0, 0));
  }
  int ProgressHigh() const {
    // With FALSE, PBM_GETRANGE returns the high limit of the range.
    return static_cast<int>(SendMessageW(Control(IDC_SEARCH_PROGRESS), PBM_GETRANGE, FALSE, 0));
  }

  // Starts a search for `keywords` with Find.
  void Find(const std::wstring& keywords) {
    TypeKeywords(keywords);
    Click(IDC_SEARCH_FIND);
    // A sink on the server shows that the dialog's Find reached StartTeletextSearch. The sink is
    // kept so the test can report through it.
    ASSERT_TRUE(m_server->searchSink) << "no search started";
    m_sink = m_server->searchSink;
  }
  void ReportHit(BYTE magazine, BYTE page, BYTE subPage, int position, int length) const {
    // The first argument is the station, 0, and `position` is the offset into the page.
    EXPECT_HR(m_sink->FoundPage(0, magazine, page, subPage, position, length), S_OK);
    Pump();
  }

  HWND m_dialog = nullptr;
  ComPtr<ISearchAdvise> m_sink;
};

TEST_F(SearchDialogTest, FindStartsTheSearchAndIsOfferedWithKeywordsAndNoSearchRunning) {
  OpenSearch();
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_FIND)) << "Find enabled without keywords";
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_GO_TO_PAGE));
  // The defaults are All Words and Whole Word checked, with Match Case unchecked.
  EXPECT_EQ(IsDlgButtonChecked(m_dialog, IDC_SEARCH_ALL), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(m_dialog, IDC_SEARCH_WHOLE_WORD), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(m_dialog, IDC_SEARCH_MATCH_CASE), BST_UNCHECKED);
  TypeKeywords(L"rain sun");
  EXPECT_TRUE(ControlEnabled(IDC_SEARCH_FIND));

  CheckRadioButton(m_dialog, IDC_SEARCH_ALL, IDC_SEARCH_ANY, IDC_SEARCH_ANY);
  CheckDlgButton(m_dialog, IDC_SEARCH_MATCH_CASE, BST_CHECKED);
  CheckDlgButton(m_dialog, IDC_SEARCH_WHOLE_WORD, BST_UNCHECKED);
  ASSERT_NO_FATAL_FAILURE(Find(L"rain sun"));
  EXPECT_EQ(m_server->searchPhrase, L"rain sun");
  // Any words sends 0 for all words. The dialog always asks for progress, so the last value is 1.
  EXPECT_EQ(m_server->searchFlags, (std::array<long, 4>{0, 1, 0, 1}));
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_FIND)) << "Find enabled while the search runs";

  EXPECT_HR(m_sink->MadeProgress(256, 2048), S_OK);
  Pump();
  // MadeProgress(256, 2048) sets the position to 256 and the high limit to 2048.
  EXPECT_EQ(ProgressPosition(), 256);
  EXPECT_EQ(ProgressHigh(), 2048);

  EXPECT_HR(m_sink->Finished(), S_OK);
  Pump();
  // Finished makes the dialog end the search with the cookie it was given, re-enable Find and
  // reset the bar.
  EXPECT_EQ(m_server->searchesEnded, std::vector<unsigned long>{CTestServer::kSearchCookie});
  EXPECT_TRUE(ControlEnabled(IDC_SEARCH_FIND));
  EXPECT_EQ(ProgressPosition(), 0);
}

TEST_F(SearchDialogTest, HexadecimalPagesAreNotListedAndTheSubPageCountsFromOne) {
  OpenSearch();
  ASSERT_NO_FATAL_FAILURE(Find(L"news"));
  // Pages 0xA5 and 0x3A contain hex digits and are left out. The others are listed with subpages
  // counted from one.
  ReportHit(1, 0xA5, 0, 50, 4);
  ReportHit(1, 0x3A, 0, 50, 4);
  ReportHit(1, 0x99, 2, 50, 4);
  ReportHit(0, 0x00, 0, 50, 4);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(RowText(0, 0), L"199");
  EXPECT_EQ(RowText(0, 1), L"3");
  // Magazine 0 is listed as page 800.
  EXPECT_EQ(RowText(1, 0), L"800");
  EXPECT_EQ(RowText(1, 1), L"1");

  // A new search empties the list.
  EXPECT_HR(m_sink->Finished(), S_OK);
  Pump();
  ASSERT_NO_FATAL_FAILURE(Find(L"sport"));
  EXPECT_EQ(Rows(), 0);
}

TEST_F(SearchDialogTest, GoToPageAndDoubleClickShowThePageWithTheFoundTextSelected) {
  OpenSearch();
  ASSERT_NO_FATAL_FAILURE(Find(L"page"));
  ReportHit(2, 0x00, 0, 130, 4);  // row 3, bytes 4-7
  ReportHit(1, 0x00, 0, 45, 5);   // row 1, bytes 3-7
  // A position is split into rows of 42 bytes. 130 is 3 × 42 + 4, so row 3 from byte 4, and length
  // 4 reaches byte 7. 45 is 42 + 3, so row 1 from byte 3, and length 5 reaches byte 7.
  ASSERT_EQ(Rows(), 2);
  const ttx::display::CPageWindow& page = *m_frame->PageWindow();

  // Go to Page needs a selected row.
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_GO_TO_PAGE));
  SelectRow(0);
  EXPECT_TRUE(ControlEnabled(IDC_SEARCH_GO_TO_PAGE));
  Click(IDC_SEARCH_GO_TO_PAGE);
  EXPECT_EQ(page.Address().Magazine, 2);
  EXPECT_EQ(page.Address().Page, 0x00);
  EXPECT_EQ(page.Selection(), (ttx::CellSelection{3, 4, 3, 7}));

  DoubleClickRow(1);
  EXPECT_EQ(page.Address().Magazine, 1);
  EXPECT_EQ(page.Selection(), (ttx::CellSelection{1, 3, 1, 7}));
  // A hit shown this way enters the history, so Back is possible.
  EXPECT_TRUE(page.History().CanGoBack()) << "the hit was not added to the history";

  // A double click beside the rows goes nowhere.
  DoubleClickRow(-1);
  EXPECT_EQ(page.Address().Magazine, 1);
}

TEST_F(SearchDialogTest, CloseHidesTheDialogAndTheFrameEndsARunningSearch) {
  OpenSearch();
  ASSERT_NO_FATAL_FAILURE(Find(L"weather"));
  Click(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(m_dialog));
  EXPECT_TRUE(IsWindow(m_dialog)) << "Close destroyed the dialog";
  // Closing only hides the dialog, and its search keeps running.
  EXPECT_TRUE(m_server->searchesEnded.empty());

  m_frame.reset();
  EXPECT_FALSE(IsWindow(m_dialog));
  // Destroying the frame destroys the dialog and ends the search that was still running, with its
  // cookie.
  EXPECT_EQ(m_server->searchesEnded, std::vector<unsigned long>{CTestServer::kSearchCookie});
  // A late call of the search finds no dialog and does no harm.
  EXPECT_HR(m_sink->FoundPage(0, 1, 0x00, 0, 0, 4), S_OK);
  EXPECT_HR(m_sink->Finished(), S_OK);
  // The last messages are drained without Pump, because Pump would call OnIdle on the frame, which
  // no longer exists.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

TEST_F(SearchDialogTest, EachCommandOpensADialogOfItsOwn) {
  OpenSearch();
  // A second Search command opens a second dialog rather than reusing the hidden one.
  ASSERT_TRUE(m_frame->Router().Route(CmdSearch));
  Pump();
  int dialogs = 0;
  for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", L"Search"); window;
       window = FindWindowExW(nullptr, window, L"#32770", L"Search"))
    dialogs += GetWindow(window, GW_OWNER) == m_frame->Hwnd();
  EXPECT_EQ(dialogs, 2);
}

TEST_F(SearchDialogTest, KeywordsOfAnyLengthAndContentReachTheServerAsTyped) {
  OpenSearch();
  std::wstring keywords;
  // Each code unit is between 1 and 0xD7FF, so none is zero or a UTF-16 surrogate. The string is
  // 70000 units long.
  for (int i = 0; keywords.size() < 70000; ++i) keywords += static_cast<wchar_t>(1 + (i * 7919) % 0xD7FF);
  ASSERT_NO_FATAL_FAILURE(Find(keywords));
  // The edit control may keep fewer characters than were set. Whatever it holds must reach the
  // server exactly, as a prefix of the text typed.
  EXPECT_EQ(m_server->searchPhrase.size(), static_cast<size_t>(GetWindowTextLengthW(Control(IDC_SEARCH_KEYWORDS))));
  EXPECT_EQ(m_server->searchPhrase, keywords.substr(0, m_server->searchPhrase.size()));
}


// ---- the Favorites menu ----

constexpr wchar_t kFavoritesKey[] = L"Software\\Velmor Tessaline\\Teletext Pagoran\\Favorites";

// The key is created as a folder. A DWORD value is written only when a name is given, so a null
// name makes an empty folder.
void SetFavorite(const std::wstring& folder, const wchar_t* name, DWORD packed) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, folder.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (name) RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&packed), sizeof packed);
  RegCloseKey(key);
}

class FavoritesMenuTest : public TeletextFrameTest {
 protected:
  // The base SetUp runs first, then any earlier Favorites tree is removed and rebuilt: one page at
  // the root, one empty folder, and a News folder holding a page and an empty subfolder.
  void SetUp() override {
    TeletextFrameTest::SetUp();
    RegDeleteTreeW(HKEY_CURRENT_USER, kFavoritesKey);
    const std::wstring root = kFavoritesKey;
    SetFavorite(root, L"Index", 0x000001FF);
    SetFavorite(root + L"\\Empty", nullptr, 0);
    SetFavorite(root + L"\\News", L"Newsflash", 0x005001FF);
    SetFavorite(root + L"\\News\\Nothing here", nullptr, 0);
  }
  void TearDown() override {
    // The base TearDown destroys the frame before the Favorites tree is deleted.
    TeletextFrameTest::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, kFavoritesKey);
  }

  HMENU FavoritesMenu() const {
    return GetSubMenu(GetMenu(m_frame->Hwnd()), ttx::display::kFavoritesMenuPosition);
  }
  // Each item of `menu`: its command (or "popup"/"separator") and the name
  // of the favourite it carries.
  static std::vector<std::pair<std::wstring, std::wstring>> MenuItems(HMENU menu) {
    std::vector<std::pair<std::wstring, std::wstring>> items;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
      EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info));
      // A popup is named "popup", a separator "separator", and any other item by its command ID.
      std::wstring what = info.hSubMenu ? L"popup" : (info.fType & MFT_SEPARATOR) ? L"separator" : std::to_wstring(info.wID);
      std::wstring name = (info.fType & MFT_OWNERDRAW) && info.dwItemData
                              ? reinterpret_cast<const ttx::CFavoriteItem*>(info.dwItemData)->Name()
                              : ItemText(menu, position);
      items.emplace_back(what, name);
    }
    return items;
  }
};

TEST_F(FavoritesMenuTest, ListsPagesAndFoldersWithPagesAfterTheTwoCommands) {
  CreateFrame();
  const HMENU favorites = FavoritesMenu();
  // The empty folders, including the one inside News, are left out of the menu.
  ASSERT_NE(favorites, nullptr);
  using Items = std::vector<std::pair<std::wstring, std::wstring>>;
  // Empty folders, even below a folder with pages, are left out.
  EXPECT_EQ(MenuItems(favorites), (Items{{std::to_wstring(CmdAddFavorite), L"&Add to Favorites..."},
                                     {std::to_wstring(CmdOrganizeFavorites), L"&Organize Favorites..."},
                                     {L"separator", L""},
                                     {L"24001", L"Index"},
                                     {L"popup", L"News"}}));
  // The News popup is at position 4, after the two commands, the separator and Index.
  EXPECT_EQ(MenuItems(GetSubMenu(favorites, 4)), (Items{{L"24003", L"Newsflash"}}));
  EXPECT_TRUE(Enabled(24003));
  EXPECT_TRUE(Enabled(CmdOrganizeFavorites));
}

TEST_F(FavoritesMenuTest, AnItemGoesToItsPageAndIsMeasuredInTheMenuFont) {
  CreateFrame();
  // The command is posted rather than sent, as a menu choice would be, and then pumped twice.
  PostMessageW(m_frame->Hwnd(), WM_COMMAND, 24003, 0);
  Pump();
  Pump();
  EXPECT_EQ(m_frame->PageWindow()->Address().Page, 0x50);
  EXPECT_EQ(m_frame->PageWindow()->Address().Magazine, 1);

  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(FavoritesMenu(), 24001, FALSE, &info));
  // The item data identifies the favourite to be measured. The frame fills in the width and height
  // for the menu font.
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 24001, 0, 0, info.dwItemData};
  SendMessageW(m_frame->Hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_GT(measure.itemWidth, 20u);
  EXPECT_GE(measure.itemHeight, 18u);
}

TEST_F(FavoritesMenuTest, TheListComesBackWhenFullScreenEnds) {
  CreateFrame();
  // Full screen removes the menu bar, and leaving it must build the Favorites list again.
  SendMessageW(m_frame->Hwnd(), WM_COMMAND, CmdToggleFullScreen, 0);
  Pump();
  ASSERT_TRUE(m_frame->FullScreen());
  SendMessageW(m_frame->Hwnd(), WM_COMMAND, CmdToggleFullScreen, 0);
  Pump();
  ASSERT_NE(FavoritesMenu(), nullptr);
  // The five items are the two commands, the separator, Index and the News popup.
  EXPECT_EQ(GetMenuItemCount(FavoritesMenu()), 5);
}

}  // namespace

// Telephone numbers in the page text of the real viewer, dialled as a person
// dials them: a build of lumiview.exe whose detector list scans the text
// (lumiview_textlinks), copied into a folder of its own with a build of the
// TAPI32.DLL test double beside it, shows a story page carrying a number.
// A click on the number, or the context menu's item for it, asks first; Yes
// has the double's call manager asked for the number in international form,
// with a phone dialler's window brought forward first; No asks for nothing.
// A double without an entry point, a location error or no TAPI32.DLL at all
// end without a word.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HResultAssertions.h"
#include "HostProcess.h"
#include "LinkPhoneNumber.h"
#include "PacketBuilder.h"
#include "PacketCoding.h"
#include "HostTestFiles.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr char kNumber[] = "0171 580 4468";
constexpr int kNumberRow = 22;

// The first story page of magazine 1 with one subpage (as the link tests
// choose it).
ttx::gen::Page* StoryPage(ttx::gen::Service& service) {
  for (ttx::gen::Page& page : service.pages)
    if (page.magazine == 1 && page.page != 0x00 && page.kind == ttx::gen::PageKind::Normal &&
        page.subpages.size() == 1)
      return &page;
  return nullptr;
}

// Row kNumberRow of `page` says where to call, in row order among its packets.
void PutNumberOn(ttx::gen::Page& page) {
  std::vector<ttx::gen::Packet>& packets = page.subpages.front().packets;
  const auto rowOf = [](const ttx::gen::Packet& packet) { return ttx::PacketNumber(packet.data()); };
  std::erase_if(packets, [&](const ttx::gen::Packet& packet) { return rowOf(packet) == kNumberRow; });
  const auto after = std::find_if(packets.begin(), packets.end(), [&](const ttx::gen::Packet& packet) {
    return rowOf(packet) > kNumberRow && rowOf(packet) <= 24;
  });
  packets.insert(after, ttx::gen::DisplayRowPacket(page.magazine, kNumberRow, std::string("Call us on ") + kNumber));
}

// A top-level window of class "DialerClass", minimized, on a thread of its
// own that answers its messages, as a phone dialler's would.
class CDiallerWindow {
 public:
  CDiallerWindow() {
    m_thread = std::thread([this] { Run(); });
    WaitFor([&] { return m_window.load() != nullptr; }, std::chrono::seconds(10));
  }
  ~CDiallerWindow() {
    if (m_window) PostMessageW(m_window, WM_CLOSE, 0, 0);
    m_thread.join();
  }
  HWND Hwnd() const { return m_window; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  void Run() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DialerClass";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowW(L"DialerClass", L"Phone Dialer", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWMINIMIZED);
    m_window = window;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    m_window = nullptr;
  }

  std::atomic<HWND> m_window{nullptr};
  std::thread m_thread;
};

struct DialogSearch {
  DWORD processId;
  bool found = false;
};

BOOL CALLBACK FindDialogOf(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<DialogSearch*>(context);
  DWORD owner = 0;
  wchar_t name[16] = {};
  GetWindowThreadProcessId(window, &owner);
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  search.found = owner == search.processId && std::wstring(name) == L"#32770";
  return !search.found;
}

// A window of `processId` of class "#32770" (a dialog) exists, shown or not.
bool HasDialog(DWORD processId) {
  DialogSearch search{processId};
  EnumWindows(&FindDialogOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class ViewerTelephonyTest : public ViewerTest {
 protected:
  static void SetUpTestSuite() {
    ttx::gen::Service service = ttx::gen::BuildService({kSeed, "QORTEL"});
    ttx::gen::Page* story = StoryPage(service);
    ASSERT_TRUE(story) << "no story page in magazine 1";
    PutNumberOn(*story);
    s_magazine = story->magazine;
    s_page = story->page;
    const std::string dump = ServiceDumpFile("viewer-telephony.dump", service, 120);
    ASSERT_TRUE(PrepareViewerPrefix(ttx::Widen(dump)));
  }

  void SetUp() override {
    ViewerTest::SetUp();
    m_log = ScratchFile("viewer-tapi.log");
    ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_LOG", m_log.c_str()));
  }
  void TearDown() override {
    ViewerTest::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, kViewerOverrides);
    for (const char* name : {"TTX_TAPI_LOG", "TTX_TAPI_LOCATION_RESULT"}) SetEnvironmentVariableA(name, nullptr);
  }

  // Wine's load order for lumiview.exe alone, in this run's prefix.
  static constexpr wchar_t kViewerOverrides[] = L"Software\\Wine\\AppDefaults\\lumiview.exe\\DllOverrides";
  static bool SetTapiLoadOrder(const wchar_t* order) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kViewerOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const LSTATUS status = RegSetValueExW(key, L"tapi32", 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                                          static_cast<DWORD>((wcslen(order) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }

  // Starts the viewer that scans the text from a folder of its own, with
  // the build `variant` of the double beside it ("" for no TAPI32.DLL at
  // all: Wine's own is then turned off too).  Wine prefers its own tapi32 to
  // one beside the program: the viewer loads it native first.
  void StartTelephoneViewer(const std::string& variant) {
    namespace fs = std::filesystem;
    const fs::path bin = std::getenv("TTX_TEST_BIN_DIR");
    const fs::path folder = fs::temp_directory_path() / ("ttxtest-telephony-" + (variant.empty() ? "none" : variant));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    fs::copy_file(bin / "tests" / "system" / "lumiview_textlinks.exe", folder / "lumiview.exe");
    if (!variant.empty()) fs::copy_file(bin / "tools" / "tapi32" / variant / "TAPI32.dll", folder / "TAPI32.dll");
    ASSERT_TRUE(SetTapiLoadOrder(variant.empty() ? L"" : L"native"));
    ASSERT_NO_FATAL_FAILURE(StartViewer((folder / "lumiview.exe").wstring()));
  }

  // Shows the story page with the number; the middle of the number's link
  // in the page window's client coordinates, as the renderer places it.
  POINT ShowNumber() {
    GoTo(s_magazine, s_page);
    const std::optional<ttx::PageRecord> record = FetchPage(s_magazine, s_page);
    EXPECT_TRUE(record);
    if (!record) return {};
    const auto links = RenderedLinks(*record, ttx::AllTextDetectors());
    for (size_t i = 0; i < links->Count(); ++i)
      if (auto* phone = dynamic_cast<const ttx::CLinkPhoneNumber*>(&links->At(i))) {
        EXPECT_EQ(phone->Number(), kNumber);
        const ttx::PixelRect& r = phone->Rect();
        return {kPageMargin + (r.left + r.right) / 2, kPageMargin + (r.top + r.bottom) / 2};
      }
    ADD_FAILURE() << "the renderer finds no telephone number on the page";
    return {};
  }

  void Click(POINT client) const {
    PostMessageW(Windows().page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageW(Windows().page, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
  }

  // The viewer's confirmation once it is drawn; null (with a failure) when none shows.
  HWND WaitForConfirmation() const {
    HWND box = nullptr;
    const bool shown = WaitFor(
        [&] {
          box = FindProcessWindow(ViewerId(), L"#32770");
          return box && CountNonBlack(ClientPixels(box)) > 0;
        },
        kLimit);
    EXPECT_TRUE(shown) << "no confirmation before dialling";
    return shown ? box : nullptr;
  }

  // Answers the confirmation with `button` (IDYES, IDNO) as its button does.
  void Answer(HWND box, WPARAM button) const {
    PostMessageW(box, WM_COMMAND, button, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, kLimit)) << "the confirmation stayed";
  }

  // Clicks the number and answers `button`.
  void ClickNumberAndAnswer(WPARAM button) {
    Click(ShowNumber());
    const HWND box = WaitForConfirmation();
    ASSERT_NE(box, nullptr);
    Answer(box, button);
  }

  std::vector<std::string> Log() const { return FileLines(m_log); }
  // The call requests the double recorded, without their foreground window.
  std::vector<std::string> CallRequests() const {
    std::vector<std::string> requests;
    for (const std::string& line : Log())
      if (line.starts_with("tapiRequestMakeCallA")) requests.push_back(line.substr(0, line.find(" foreground=")));
    return requests;
  }
  std::string Foreground() const {
    const std::vector<std::string> log = Log();
    const auto call = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.starts_with("tapiRequestMakeCallA");
    });
    return call == log.end() ? "" : call->substr(call->find(" foreground=") + 12);
  }

  static inline int s_magazine = 0;
  static inline int s_page = 0;
  std::string m_log;
};

const std::vector<std::string> kCheckedAtStart{"attach", "detach"};
const std::string kCall = "tapiRequestMakeCallA dest=\"+44 " + std::string(kNumber) +
                          "\" app=\"Obsidane Teletext\" party=\"Teletext Number\" comment=null";

TEST_F(ViewerTelephonyTest, ANumberOnThePageAsksAndYesHasTheCallManagerCallItInInternationalForm) {
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer("full"));
  EXPECT_EQ(Log(), kCheckedAtStart) << "the check at start-up loads the library and frees it";
  Click(ShowNumber());
  const HWND box = WaitForConfirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_HR(SaveWindowScreenshot(box, "viewer-dial-confirmation"), S_OK);
  EXPECT_EQ(WindowText(box), ViewerString(IDS_APPLICATION_NAME));
  const std::wstring question = L"Would you like Teletext to call '" + ttx::Widen(kNumber) + L"' using your Call Manager?";
  const std::wstring texts = DialogText(box);
  EXPECT_NE(texts.find(question), std::wstring::npos) << testing::PrintToString(texts);
  Answer(box, IDYES);
  EXPECT_TRUE(WaitFor([&] { return !CallRequests().empty(); }, kLimit)) << "no call requested";
  EXPECT_EQ(CallRequests(), std::vector<std::string>{kCall});
  EXPECT_TRUE(WaitFor([&] { return Log().size() == 6u; }, kLimit)) << testing::PrintToString(Log());
  EXPECT_EQ(Log().back(), "detach") << "the library was kept after the call";
}

TEST_F(ViewerTelephonyTest, NoLoadsNothingAndDialsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer("full"));
  ASSERT_NO_FATAL_FAILURE(ClickNumberAndAnswer(IDNO));
  Settle();
  EXPECT_EQ(Log(), kCheckedAtStart);
}

TEST_F(ViewerTelephonyTest, APhoneDiallersWindowIsRestoredAndActivatedBeforeTheCall) {
  CDiallerWindow dialler;
  ASSERT_NE(dialler.Hwnd(), nullptr);
  ASSERT_TRUE(IsIconic(dialler.Hwnd()));
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer("full"));
  ASSERT_NO_FATAL_FAILURE(ClickNumberAndAnswer(IDYES));
  EXPECT_TRUE(WaitFor([&] { return !CallRequests().empty(); }, kLimit)) << "no call requested";
  EXPECT_EQ(Foreground(), "DialerClass") << "the dialler was not active when the call was requested";
  EXPECT_FALSE(IsIconic(dialler.Hwnd())) << "the dialler stayed minimized";
}

TEST_F(ViewerTelephonyTest, TheContextMenuOverANumberEndsWithDialWhichAsksAndDials) {
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer("full"));
  const POINT number = ShowNumber();
  SendMessageW(Windows().page, WM_MOUSEMOVE, 0, MAKELPARAM(number.x, number.y));  // the link under the pointer
  ChooseLastContextMenuItem(number, "viewer-dial-context-menu");
  const HWND box = WaitForConfirmation();
  ASSERT_NE(box, nullptr);
  Answer(box, IDYES);
  EXPECT_TRUE(WaitFor([&] { return !CallRequests().empty(); }, kLimit)) << "no call requested";
  EXPECT_EQ(CallRequests(), std::vector<std::string>{kCall});
}

struct QuietCase {
  const char* name;
  const char* variant;
  const char* locationResult;  // the double's location query answers this (null: 0)
  std::vector<std::string> log;
};

class ViewerTelephonyQuietTest : public ViewerTelephonyTest, public testing::WithParamInterface<QuietCase> {};

TEST_P(ViewerTelephonyQuietTest, AFailedCallRequestEndsWithoutAWord) {
  const QuietCase& c = GetParam();
  if (c.locationResult) {
    ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_LOCATION_RESULT", c.locationResult));
  }
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer(c.variant));
  ASSERT_NO_FATAL_FAILURE(ClickNumberAndAnswer(IDYES));
  EXPECT_TRUE(WaitFor([&] { return Log() == c.log; }, kLimit)) << testing::PrintToString(Log());
  Settle();
  EXPECT_FALSE(HasDialog(ViewerId())) << "the viewer said something";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerTelephonyQuietTest,
    testing::Values(QuietCase{"NoCallEntryPoint", "nocall", nullptr, {"attach", "detach", "attach", "detach"}},
                    QuietCase{"LocationError", "full", "-2",
                              {"attach", "detach", "attach", "tapiGetLocationInfoA", "detach"}}),
    [](const testing::TestParamInfo<QuietCase>& param) { return std::string(param.param.name); });

struct UnavailableCase {
  const char* name;
  const char* variant;  // "" for no TAPI32.DLL at all
  std::vector<std::string> log;
};

class ViewerTelephonyUnavailableTest : public ViewerTelephonyTest,
                                       public testing::WithParamInterface<UnavailableCase> {};

TEST_P(ViewerTelephonyUnavailableTest, WithoutTelephonyANumberIsNoLink) {
  const UnavailableCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTelephoneViewer(c.variant));
  Click(ShowNumber());
  Settle();
  EXPECT_FALSE(HasDialog(ViewerId())) << "the number is a link";
  EXPECT_EQ(Log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerTelephonyUnavailableTest,
    testing::Values(UnavailableCase{"NoLocationEntryPoint", "nolocation", {"attach", "detach"}},
                    UnavailableCase{"NoLibrary", "", {}}),
    [](const testing::TestParamInfo<UnavailableCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ttxtest

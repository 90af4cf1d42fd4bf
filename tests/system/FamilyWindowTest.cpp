// The family window against test siblings in other processes and windows
// of the test's own: announcement and the list of running members, the
// liveness probe, dying notices, the requests to close, the armchair
// messages and every message's answer.  Runs under Xvfb in a Wine of its
// own, so the only family windows are the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FamilyMessages.h"
#include "FamilySibling.h"
#include "FamilyTestSupport.h"
#include "FamilyWindow.h"

namespace ttx::shell {
namespace {

using family::AppId;
using ttxtest::CSiblingProcess;
using ttxtest::PumpUntil;

// Copies the entries into a vector that EXPECT_EQ can compare and print.
std::vector<AppId> ListOf(const CFamilyWindow& window) {
  const auto entries = window.RunningApps().Entries();
  return {entries.begin(), entries.end()};
}

// Sorts lists whose order depends on which window answered first.
std::vector<AppId> Sorted(std::vector<AppId> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A top-level window of the test's own with its own window procedure.
HWND CreateTestWindow(const wchar_t* className, WNDPROC procedure, const wchar_t* title, DWORD style,
                      DWORD exStyle = 0) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  // The result is ignored: a second registration of the same class name fails, and the first one,
  // with the same procedure, stays in use.
  RegisterClassExW(&windowClass);
  // No parent, so the window is top-level and part of the Z order search.
  return CreateWindowExW(exStyle, className, title, style, 0, 0, 100, 100, nullptr, nullptr, windowClass.hInstance,
                         nullptr);
}

// A main window that counts the requests to close it.
class CMainWindowDouble {
 public:
  CMainWindowDouble() {
    m_window = CreateTestWindow(L"TtxMainWindowDouble", &WindowProc, L"Main", WS_OVERLAPPEDWINDOW);
    // The counter is shared by every instance; each new double resets it.
    closeRequests = 0;
  }
  ~CMainWindowDouble() { DestroyWindow(m_window); }
  HWND Hwnd() const { return m_window; }

  static inline int closeRequests = 0;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a plain SC_CLOSE counts, and returning 0 without DefWindowProcW keeps the window open.
    if (message == WM_SYSCOMMAND && wParam == SC_CLOSE && lParam == 0) {
      ++closeRequests;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND m_window;
};

std::unique_ptr<CFamilyWindow> MakeFamilyWindow(AppId id, HWND mainWindow = nullptr) {
  // The window asks the lambda for its main window; the default gives it none.
  auto window = std::make_unique<CFamilyWindow>([mainWindow] { return mainWindow; });
  EXPECT_TRUE(window->Create(id));
  EXPECT_NE(window->Hwnd(), nullptr);
  return window;
}

std::wstring IdOption(AppId id) { return L"--id " + std::to_wstring(id); }

TEST(FamilyWindowTest, ItsWindowIsAHiddenToolWindowTitledQorFamily) {
  const auto family = MakeFamilyWindow(2);
  const HWND window = family->Hwnd();
  wchar_t title[32] = {};
  GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"QorFamily");
  EXPECT_FALSE(IsWindowVisible(window));
  // Masks the bit, so other style bits do not affect the check.
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(family->AppId(), 2);
  EXPECT_EQ(family->RunningApps().Count(), 0);
}

TEST(FamilyWindowTest, AnnouncementListsTheRunningMembersAndTakesTheArmchairStateOfTheFirst) {
  // Two siblings with different armchair state, to tell which one was asked.
  CSiblingProcess radio(IdOption(7) + L" --armchair-mode 3 --armchair-app 6");
  CSiblingProcess remote(IdOption(3) + L" --armchair-mode 4 --armchair-app 1");
  ASSERT_TRUE(radio.Started());
  ASSERT_TRUE(remote.Started());
  const auto order = ttxtest::FamilyWindowsInZOrder();
  // Iterator comparison tells which sibling window is higher in Z order.
  const bool radioFirst = std::find(order.begin(), order.end(), radio.Window()) <
                          std::find(order.begin(), order.end(), remote.Window());

  const auto family = MakeFamilyWindow(2);
  EXPECT_EQ(Sorted(ListOf(*family)), (std::vector<AppId>{3, 7}));
  // The armchair state comes from the sibling higher in Z order.
  EXPECT_EQ(family->ArmchairMode(), radioFirst ? 3 : 4);
  EXPECT_EQ(family->ArmchairApplication(), radioFirst ? 6 : 1);
  EXPECT_EQ(family->NoQuitArmchairModeOnDeactivate(), 0);
  for (const CSiblingProcess* sibling : {&radio, &remote}) {
    const bool first = (sibling == &radio) == radioFirst;
    SCOPED_TRACE(first ? "first sibling" : "second sibling");
    EXPECT_TRUE(sibling->HasReceived("WM_QOR_FAMILYAPPSTARTING 2 0"));
    // Only that sibling is asked for its armchair state.
    EXPECT_EQ(sibling->HasReceived("WM_QOR_GETARMCHAIRMODE 2 0"), first);
    EXPECT_EQ(sibling->HasReceived("WM_QOR_GETARMCHAIRAPPLICATION 2 0"), first);
    EXPECT_TRUE(sibling->HasReceived("WM_QOR_NOQUITARMCHAIRMODEONDEACTIVATE 2 0"));
  }
}

TEST(FamilyWindowTest, AMemberAnnouncingItselfIsListedOnce) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess radio(IdOption(7) + L" --announce");
  ASSERT_TRUE(radio.Started());
  // Waits for the announcement the sibling makes at startup.
  ASSERT_TRUE(PumpUntil([&] { return family->IsAppRunning(7, false); }));
  EXPECT_EQ(radio.Control(ttxtest::kSiblingAnnounce), 1);
  // Two more announcements still leave a single entry.
  EXPECT_EQ(radio.Control(ttxtest::kSiblingAnnounce), 1);
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{7}));
}

TEST(FamilyWindowTest, ASecondViewerIsListedOnceAndStaysListedWhileAnotherInstanceRuns) {
  const auto first = MakeFamilyWindow(2);
  const auto second = MakeFamilyWindow(2);
  // Both viewers have id 2, so each lists the other.
  EXPECT_EQ(ListOf(*first), (std::vector<AppId>{2}));
  EXPECT_EQ(ListOf(*second), (std::vector<AppId>{2}));

  // A third instance in another process, announcing itself twice.
  {
    CSiblingProcess third(IdOption(2) + L" --announce");
    ASSERT_TRUE(third.Started());
    EXPECT_EQ(third.Control(ttxtest::kSiblingAnnounce), 2);
    EXPECT_EQ(ListOf(*first), (std::vector<AppId>{2}));
    // Its dying notice: the second instance still answers the probe with 2.
    ASSERT_TRUE(third.Control(ttxtest::kSiblingExit) == 0 && third.WaitForEnd());
  }
  // After the third instance's dying notice 2 stays listed, because the second viewer still
  // answers the probe.
  EXPECT_EQ(ListOf(*first), (std::vector<AppId>{2}));
}

TEST(FamilyWindowTest, TheLivenessProbeChangesNothingAndIsAnsweredWithTheId) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess radio(IdOption(7) + L" --announce");
  CSiblingProcess silent(IdOption(6) + L" --announce --probe-answer 0");
  ASSERT_TRUE(radio.Started() && silent.Started());
  ASSERT_TRUE(PumpUntil([&] { return family->RunningApps().Count() == 2; }));

  const UINT dying = FamilyMessages::Get().FamilyAppDying;
  // A dying notice with wParam 0 is the probe: answered with the window's own id, and the list
  // stays as it was.
  EXPECT_EQ(SendMessageW(family->Hwnd(), dying, 0, 0), 2);
  EXPECT_EQ(Sorted(ListOf(*family)), (std::vector<AppId>{6, 7}));

  EXPECT_TRUE(family->IsAppRunning(7, true));
  // A probing check fails for a member that answers 0, even though it is listed.
  EXPECT_FALSE(family->IsAppRunning(6, true)) << "the member answers the probe with 0";
  EXPECT_FALSE(family->IsAppRunning(8, true));
  EXPECT_FALSE(family->IsAppRunning(0, true));
  EXPECT_TRUE(radio.HasReceived("WM_QOR_FAMILYAPPDYING 0 0"));
  // Without probing only the list is consulted, so 6 still counts as running.
  EXPECT_TRUE(family->IsAppRunning(6, false));
  EXPECT_FALSE(family->IsAppRunning(8, false));
}

TEST(FamilyWindowTest, ADyingNoticeRemovesTheMemberOnlyWhenNoOtherInstanceAnswers) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess firstRadio(IdOption(7) + L" --announce");
  CSiblingProcess secondRadio(IdOption(7) + L" --announce");
  CSiblingProcess cd(IdOption(6) + L" --announce");
  ASSERT_TRUE(firstRadio.Started() && secondRadio.Started() && cd.Started());
  // Count 2 from three siblings: both radios share id 7.
  ASSERT_TRUE(PumpUntil([&] { return family->RunningApps().Count() == 2; }));

  firstRadio.Control(ttxtest::kSiblingExit);
  ASSERT_TRUE(firstRadio.WaitForEnd());
  EXPECT_EQ(Sorted(ListOf(*family)), (std::vector<AppId>{6, 7})) << "the second radio answers the probe";

  secondRadio.Control(ttxtest::kSiblingExit);
  ASSERT_TRUE(secondRadio.WaitForEnd());
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{6}));

  // A dying notice for a member that is not listed changes nothing.
  EXPECT_EQ(cd.Control(ttxtest::kSiblingSendDying, 8), 1);
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{6}));
}

// A family window of the test's own that answers the viewer's dying notice
// by asking the dying window again, as a peer's handler may.
class CAskBackWindow {
 public:
  explicit CAskBackWindow(HWND asked) {
    // Static so the window procedure can reach it.
    target = asked;
    m_window = CreateTestWindow(L"TtxAskBackWindow", &WindowProc, L"QorFamily", WS_POPUP, WS_EX_TOOLWINDOW);
  }
  ~CAskBackWindow() { DestroyWindow(m_window); }

  static inline HWND target = nullptr;
  static inline std::vector<LRESULT> answers;  // probe, then the notice of 7

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT dying = FamilyMessages::Get().FamilyAppDying;
    // A dying notice with wParam 2 is the viewer's own; the asking back happens inside its
    // SendMessageW.
    if (message == dying && wParam == 2) {
      answers.push_back(SendMessageW(target, dying, 0, 0));
      answers.push_back(SendMessageW(target, dying, 7, 0));
      return 2;
    }
    // Any other dying notice is answered with id 9.
    if (message == dying) return 9;  // alive, as member 9
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND m_window;
};

TEST(FamilyWindowTest, WhileDyingItAnswersDyingNoticesWith0AndChangesNothing) {
  auto family = MakeFamilyWindow(2);
  const UINT starting = FamilyMessages::Get().FamilyAppStarting;
  // Lists 7 directly, without a sibling.
  SendMessageW(family->Hwnd(), starting, 7, 0);
  ASSERT_EQ(ListOf(*family), (std::vector<AppId>{7}));
  // Without --announce, so 5 is never listed.
  CSiblingProcess radio(IdOption(5));
  ASSERT_TRUE(radio.Started());
  CAskBackWindow askBack(family->Hwnd());
  // The answers are static and may hold values from an earlier test.
  CAskBackWindow::answers.clear();

  // Destroy broadcasts the dying notice; both nested questions must come back 0 and leave 7
  // listed.
  family->Destroy();
  EXPECT_TRUE(family->Dying());
  EXPECT_EQ(CAskBackWindow::answers, (std::vector<LRESULT>{0, 0}));
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{7}));
  // The sibling logs the viewer's own dying notice with wParam 2.
  EXPECT_TRUE(radio.WaitForReceived("WM_QOR_FAMILYAPPDYING 2 0"));
}

TEST(FamilyWindowTest, KillYourselfClosesTheMainWindowOnlyWhenItNamesTheViewer) {
  CMainWindowDouble main;
  const auto family = MakeFamilyWindow(2, main.Hwnd());
  CSiblingProcess remote(IdOption(3));
  ASSERT_TRUE(remote.Started());

  // Kill requests naming 5, 0, -2 and 0x102, whose low byte is 2; none may close the main window.
  for (LPARAM other : {LPARAM{5}, LPARAM{0}, LPARAM{-2}, LPARAM{0x102}}) remote.Control(ttxtest::kSiblingSendKill, other);
  remote.Control(ttxtest::kSiblingSendKill, 2);
  // The requests were posted in order: once the one for 2 is in, any
  // earlier one would be too.
  ASSERT_TRUE(PumpUntil([] { return CMainWindowDouble::closeRequests > 0; }));
  // Exactly one close request: only the request naming 2 got through.
  EXPECT_EQ(CMainWindowDouble::closeRequests, 1);
  EXPECT_TRUE(IsWindow(family->Hwnd()));
  EXPECT_TRUE(remote.HasReceived("WM_QOR_KILLYOURSELF 3 5")) << "a broadcast reaches its sender too";
  // The request naming 2 reached the sender as well.
  EXPECT_TRUE(remote.HasReceived("WM_QOR_KILLYOURSELF 3 2"));
}

TEST(FamilyWindowTest, KillAppAsksTheMemberToCloseAndReturnsWhenItsDyingNoticeCame) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess radio(IdOption(7) + L" --announce");
  CSiblingProcess cd(IdOption(6) + L" --announce");
  ASSERT_TRUE(radio.Started() && cd.Started());
  ASSERT_TRUE(PumpUntil([&] { return family->RunningApps().Count() == 2; }));

  const auto start = std::chrono::steady_clock::now();
  // Returns once the radio's dying notice arrives, well before the limit.
  family->KillApp(7);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::milliseconds(CFamilyWindow::kKillWaitMs));
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{6}));
  EXPECT_TRUE(radio.WaitForEnd());
  EXPECT_TRUE(radio.HasReceived("WM_QOR_KILLYOURSELF 2 7"));
  // The request is a broadcast, so the cd player sees it too but keeps running.
  EXPECT_TRUE(cd.HasReceived("WM_QOR_KILLYOURSELF 2 7"));
  EXPECT_TRUE(cd.Running());
}

TEST(FamilyWindowTest, KillAppGivesUpAfterTheLimitAndDropsAMemberThatNoLongerAnswers) {
  const auto family = MakeFamilyWindow(2);
  // Ignores the request and answers the probe with 0, so it never sends a dying notice.
  CSiblingProcess stubborn(IdOption(7) + L" --announce --ignore-kill --probe-answer 0");
  ASSERT_TRUE(stubborn.Started());
  ASSERT_TRUE(PumpUntil([&] { return family->IsAppRunning(7, false); }));

  const auto start = std::chrono::steady_clock::now();
  family->KillApp(7);
  const auto waited = std::chrono::steady_clock::now() - start;
  // KillApp waited the full limit, less 100 ms of slack.
  EXPECT_GE(waited, std::chrono::milliseconds(CFamilyWindow::kKillWaitMs - 100));
  EXPECT_LT(waited, std::chrono::milliseconds(CFamilyWindow::kKillWaitMs + 10000));
  // Dropped once the probe gets no nonzero answer, though the process runs on.
  EXPECT_EQ(ListOf(*family), (std::vector<AppId>{}));
  EXPECT_TRUE(stubborn.Running());
}

TEST(FamilyWindowTest, StartingClosesEveryConflictingMemberAndLeavesTheOthers) {
  // The television (1) closes the radio (7), the CD player (6) and the DVD
  // player (8).
  CSiblingProcess radio(IdOption(7));
  // Siblings started before the television, so its start finds them.
  CSiblingProcess cd(IdOption(6));
  CSiblingProcess remote(IdOption(3));
  ASSERT_TRUE(radio.Started() && cd.Started() && remote.Started());

  const auto television = MakeFamilyWindow(1);
  // Only the remote is left listed; the others were asked to close.
  EXPECT_EQ(ListOf(*television), (std::vector<AppId>{3}));
  EXPECT_TRUE(radio.WaitForEnd());
  EXPECT_TRUE(cd.WaitForEnd());
  EXPECT_TRUE(remote.Running());
  // No kill request named the remote.
  EXPECT_FALSE(remote.HasReceived("WM_QOR_KILLYOURSELF 1 3"));
}

TEST(FamilyWindowTest, MoreAnnouncementsThanTheListHoldsAreIgnoredWithoutHarm) {
  const auto family = MakeFamilyWindow(2);
  const UINT starting = FamilyMessages::Get().FamilyAppStarting;
  // 300 announcements of ids 1000 to 1299, each answered with 2.
  for (WPARAM id = 1000; id < 1300; ++id) EXPECT_EQ(SendMessageW(family->Hwnd(), starting, id, 0), 2);
  // The list keeps the first kCapacity ids and drops the rest.
  ASSERT_EQ(family->RunningApps().Count(), family::CRunningApps::kCapacity);
  EXPECT_EQ(family->RunningApps().Entries().front(), 1000);
  EXPECT_EQ(family->RunningApps().Entries().back(), 1000 + family::CRunningApps::kCapacity - 1);
  EXPECT_FALSE(family->IsAppRunning(1000 + family::CRunningApps::kCapacity, false));

  // The window still works: a member leaves, another one fits.
  const UINT dying = FamilyMessages::Get().FamilyAppDying;
  // Removing 1000 frees one slot, which 1299 then fills at the end.
  EXPECT_EQ(SendMessageW(family->Hwnd(), dying, 1000, 0), 2);
  EXPECT_EQ(SendMessageW(family->Hwnd(), starting, 1299, 0), 2);
  EXPECT_EQ(family->RunningApps().Entries().front(), 1001);
  EXPECT_EQ(family->RunningApps().Entries().back(), 1299);
  EXPECT_EQ(family->RunningApps().Count(), family::CRunningApps::kCapacity);
}

TEST(FamilyWindowTest, EveryMessageAnswersAsTheProtocolSaysWithAnyParameters) {
  const auto family = MakeFamilyWindow(2);
  const FamilyMessages& m = FamilyMessages::Get();
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  };
  const WPARAM odd = ~WPARAM{0};
  // A negative value with its low 20 bits clear.
  const LPARAM oddParam = LPARAM{-1} << 20;
  // Setters come before their getters, so the getters answer with what was just set.
  const Case cases[] = {
      {"QueryIdent", m.QueryIdent, odd, -5, 2},
      {"CancelMode", m.CancelMode, 0, 0x7FFFFFFF, 2},
      {"SetMode", m.SetMode, 7, 4, 2},
      {"SetArmchairMode", m.SetArmchairMode, 7, 5, 2},
      {"GetArmchairMode", m.GetArmchairMode, 7, 0, 5},
      {"SetArmchairApplication", m.SetArmchairApplication, 7, 6, 0},
      {"GetArmchairApplication", m.GetArmchairApplication, 7, 0, 6},
      {"NoQuitArmchairModeOnDeactivate", m.NoQuitArmchairModeOnDeactivate, 7, 1, 0},
      {"GetArmchairModeRes", m.GetArmchairModeRes, odd, oddParam, -1},
      {"PreDisplayChange", m.PreDisplayChange, 7, 0, 0},
      {"PostDisplayChange", m.PostDisplayChange, 7, 0, 0},
      {"RcKeyDown", m.RcKeyDown, 1, 2, 0},
      {"RcRepeatKeyDown", m.RcRepeatKeyDown, 1, 2, 0},
      {"RcKeyUp", m.RcKeyUp, 1, 2, 0},
      {"RcQueryNoVolumeOsg", m.RcQueryNoVolumeOsg, 1, 2, 0},
      {"KillYourselfOther", m.KillYourself, odd, oddParam, 0},
      {"StartingWithoutId", m.FamilyAppStarting, 0, oddParam, 2},
      {"DyingUnlisted", m.FamilyAppDying, odd, oddParam, 2},
      {"FinishedStarting", m.FinishedStarting, odd, oddParam, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.message, 0u);
    EXPECT_EQ(SendMessageW(family->Hwnd(), c.message, c.wParam, c.lParam), c.answer);
  }
  // SetMode, SetArmchairMode and the other setters of the cases changed this window's state.
  EXPECT_EQ(family->Mode(), 4);
  EXPECT_EQ(family->ArmchairMode(), 5);
  EXPECT_EQ(family->ArmchairApplication(), 6);
  EXPECT_EQ(family->NoQuitArmchairModeOnDeactivate(), 1);
  EXPECT_EQ(family->RunningApps().Count(), 0) << "0 names no member";
  EXPECT_TRUE(IsWindow(family->Hwnd()));
}

TEST(FamilyWindowTest, FinishedStartingHidesTheArmchairBackdrop) {
  const auto family = MakeFamilyWindow(2);
  // Turning armchair mode on shows the window.
  family->SetArmchairMode(1);
  ASSERT_TRUE(IsWindowVisible(family->Hwnd()));
  SendMessageW(family->Hwnd(), FamilyMessages::Get().FinishedStarting, 7, 0);
  EXPECT_FALSE(IsWindowVisible(family->Hwnd()));
}

TEST(FamilyWindowTest, ArmchairModeCoversTheDesktopAndTellsTheFamilyInOrder) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess dvd(IdOption(8));
  ASSERT_TRUE(dvd.Started());

  // Returns the mode it was given.
  EXPECT_EQ(family->SetArmchairMode(5), 5);
  EXPECT_EQ(family->ArmchairMode(), 5);
  const HWND window = family->Hwnd();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  // The window covers a 4096 × 4096 square from the origin.
  EXPECT_EQ(rect.right - rect.left, 4096);
  EXPECT_EQ(rect.bottom - rect.top, 4096);

  // Turning the mode off also clears the armchair application.
  EXPECT_EQ(family->SetArmchairMode(0), 0);
  EXPECT_EQ(family->ArmchairApplication(), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  // The dvd sibling logs both changes, each framed by display-change notices.
  const std::vector<std::string> expected = {
      "WM_QOR_PREDISPLAYCHANGE 2 0",
      "WM_QOR_SETARMCHAIRMODE 2 5",
      "WM_QOR_POSTDISPLAYCHANGE 2 0",
      "WM_QOR_SETARMCHAIRAPPLICATION 2 0",
      "WM_QOR_PREDISPLAYCHANGE 2 0",
      "WM_QOR_SETARMCHAIRMODE 2 0",
      "WM_QOR_POSTDISPLAYCHANGE 2 0",
  };
  EXPECT_EQ(dvd.Received(), expected);
}

// A family window of the test's own, titled in another case (reached by
// broadcasts only), that starts a broadcast of its own when it receives
// WM_QOR_SETMODE.
class CNestedBroadcastWindow {
 public:
  explicit CNestedBroadcastWindow(CFamilyWindow& family) {
    broadcaster = &family;
    // Different case, so only case-blind broadcasts reach it.
    m_window = CreateTestWindow(L"TtxNestedBroadcastWindow", &WindowProc, L"QORFAMILY", WS_POPUP, WS_EX_TOOLWINDOW);
    // Raised to the top of the Z order.
    SetWindowPos(m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ~CNestedBroadcastWindow() { DestroyWindow(m_window); }
  HWND Hwnd() const { return m_window; }

  static inline CFamilyWindow* broadcaster = nullptr;
  static inline int setModes = 0;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == FamilyMessages::Get().SetMode) {
      ++setModes;
      // A second broadcast started while the first is still delivering SetMode.
      broadcaster->BroadcastToFamily(FamilyMessages::Get().CancelMode, 9);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND m_window;
};

TEST(FamilyWindowTest, ABroadcastStartedDuringABroadcastLeavesTheOuterOneUnchanged) {
  const auto family = MakeFamilyWindow(2);
  CSiblingProcess radio(IdOption(7));
  ASSERT_TRUE(radio.Started());
  CNestedBroadcastWindow nested(*family);
  CNestedBroadcastWindow::setModes = 0;
  // The nested broadcast must start before the broadcast reaches the sibling.
  const auto order = ttxtest::FamilyWindowsInZOrder();
  // The nested window must come before the radio in Z order.
  ASSERT_LT(std::find(order.begin(), order.end(), nested.Hwnd()),
            std::find(order.begin(), order.end(), radio.Window()));

  family->BroadcastToFamily(FamilyMessages::Get().SetMode, 1);
  EXPECT_EQ(CNestedBroadcastWindow::setModes, 1);
  EXPECT_EQ(family->Mode(), 1);
  // The nested CancelMode reaches the radio first, and the outer SetMode still follows.
  EXPECT_EQ(radio.Received(), (std::vector<std::string>{"WM_QOR_CANCELMODE 2 9", "WM_QOR_SETMODE 2 1"}));
}

TEST(FamilyWindowTest, AnnouncementsGoToWindowsTitledExactlyAndBroadcastsToAnyCase) {
  // The sibling's title differs only in case.
  CSiblingProcess odd(IdOption(7) + L" --title qorfamily");
  ASSERT_TRUE(odd.Started());
  const auto family = MakeFamilyWindow(2);
  EXPECT_EQ(family->RunningApps().Count(), 0);
  // Not announced to and not listed; it receives only the broadcast NoQuit message.
  EXPECT_EQ(odd.Received(), (std::vector<std::string>{"WM_QOR_NOQUITARMCHAIRMODEONDEACTIVATE 2 0"}));
}

}  // namespace
}  // namespace ttx::shell

// The viewer's window framework under Wine: commands reach the first target
// of the route that takes them (frame, page window, favourites manager,
// application), keys through the accelerator table; menu items are greyed
// and checked from the targets' command states when the menu opens, toolbar
// buttons and status panes at idle; the message loop's idle handling and
// filters; the window procedure's creation, exception and destruction rules.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "Dialog.h"
#include "FrameWindow.h"
#include "MessageLoop.h"
#include "ViewerIds.h"
#include "WaitCursor.h"
#include "Screenshot.h"
#include "Wnd.h"

namespace {

using ttx::ui::CFrameWindow;
using ttx::ui::CMessageLoop;
using ttx::ui::CommandState;
using ttx::ui::ICommandTarget;

// A command target that takes the commands it has a state for and records
// the commands it ran.
class CTestTarget final : public ICommandTarget {
 public:
  // Takes only the ids it has a state for, so an id missing from states passes on to the next
  // target of the route.
  bool HandleCommand(UINT id) override {
    if (!states.count(id)) return false;
    handled.push_back(id);
    return true;
  }
  // An id without a state gives nullopt. In these tests an empty {} state leaves items and buttons
  // enabled and unchecked.
  std::optional<CommandState> QueryCommandState(UINT id) override {
    const auto state = states.find(id);
    return state == states.end() ? std::nullopt : std::optional<CommandState>(state->second);
  }

  std::map<UINT, CommandState> states;
  std::vector<UINT> handled;
};

const wchar_t kFrameClass[] = L"TtxFrameworkTestFrame";
const wchar_t kPlainClass[] = L"TtxFrameworkTestWindow";

// A frame as the viewer's will be: menu 19, toolbar 37, status bar with the
// page and subpage panes, a black pane, and the route frame -> page window
// -> favourites manager -> application.
class CTestFrame final : public CFrameWindow {
 public:
  // The order of Add sets the route after the frame: page window, then favourites manager, then
  // application. ACommandRunsInTheFirstTargetThatTakesIt depends on that order.
  CTestFrame() {
    Router().Add(page);
    Router().Add(favorites);
    Router().Add(application);
  }
  ~CTestFrame() override { Destroy(); }

  CTestTarget page, favorites, application;

 protected:
  bool OnCreate(const CREATESTRUCTW&) override {
    // The tests find the pane by its id 0xE900 through GetDlgItem.
    if (!ToolBar().Create(Hwnd(), 0xE800, IDR_TOOLBAR, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS)) return false;
    ToolBar().SetButtonSize(30, 30);
    if (!StatusBar().Create(Hwnd(), 0xE801, {IDS_PANE_PAGE, IDS_PANE_SUBPAGE})) return false;
    const HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0,
                                      0, 0, 0, Hwnd(), reinterpret_cast<HMENU>(0xE900), nullptr, nullptr);
    // The pane is set before RecalcLayout, which puts it between the toolbar and the status bar. A
    // pane that failed to create makes OnCreate return false, and so Create fails.
    SetPane(pane);
    RecalcLayout();
    return pane != nullptr;
  }
};

class FrameworkTest : public testing::Test {
 protected:
  // The class is registered and the menu loaded before Create, which gets the menu in args. The
  // accelerators are loaded only after the window exists.
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFrameClass;
    ASSERT_TRUE(CFrameWindow::RegisterWindowClass(windowClass));
    m_menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(m_menu, nullptr);
    ttx::ui::WindowArgs args;
    args.className = kFrameClass;
    args.title = L"Framework";
    args.rect = {40, 40, 640, 440};
    args.menu = m_menu;
    ASSERT_NE(m_frame.Create(args), nullptr);
    ASSERT_TRUE(m_frame.LoadAcceleratorTable(IDR_ACCELERATORS));
  }

  // Sent, so each target's handled list is filled when SendCommand returns.
  void SendCommand(UINT id) { SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  // What WM_INITMENUPOPUP left on an item of the menu bar's submenu.
  UINT MenuState(int submenu, UINT id) {
    const HMENU popup = GetSubMenu(m_menu, submenu);
    // Sends WM_INITMENUPOPUP itself, as opening the menu would, so the frame updates the items
    // before GetMenuState reads them.
    SendMessageW(m_frame.Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(submenu, FALSE));
    return GetMenuState(popup, id, MF_BYCOMMAND);
  }

  BYTE ButtonState(UINT id) {
    return static_cast<BYTE>(SendMessageW(m_frame.ToolBar().Hwnd(), TB_GETSTATE, id, 0));
  }

  HMENU m_menu = nullptr;  // destroyed with the frame
  CTestFrame m_frame;
};

struct RouteCase {
  const char* description;
  UINT command;
  const char* receiver;  // "page", "favorites", "application" or "" for none
};

TEST_F(FrameworkTest, ACommandRunsInTheFirstTargetThatTakesIt) {
  m_frame.page.states[CmdRefresh] = {};
  m_frame.favorites.states[CmdRefresh] = {};  // hidden behind the page window
  m_frame.favorites.states[TTX_FAVORITE_COMMAND_FIRST] = {};
  m_frame.application.states[CmdAbout] = {};
  m_frame.application.states[CmdRefresh] = {};
  const RouteCase cases[] = {
      {"taken by the page window and those after it", CmdRefresh, "page"},
      {"taken only by the favourites manager", TTX_FAVORITE_COMMAND_FIRST, "favorites"},
      {"taken by none before the application", CmdAbout, "application"},
      {"taken by none", CmdHelp, ""},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.description);
    // Each case starts from empty lists, so a command left over from an earlier case cannot pass
    // for this one.
    for (CTestTarget* target : {&m_frame.page, &m_frame.favorites, &m_frame.application}) target->handled.clear();
    SendCommand(c.command);
    const std::map<std::string, CTestTarget*> targets = {
        {"page", &m_frame.page}, {"favorites", &m_frame.favorites}, {"application", &m_frame.application}};
    for (const auto& [name, target] : targets) {
      // Only the receiver has the command; every other target has nothing. This shows routing
      // stops at the first target that takes the command, even when a later target (the
      // application, for CmdRefresh) would take it too.
      const std::vector<UINT> expected = name == c.receiver ? std::vector<UINT>{c.command} : std::vector<UINT>{};
      EXPECT_EQ(target->handled, expected) << name;
    }
  }
  // Route returns false when no target takes the command.
  EXPECT_FALSE(m_frame.Router().Route(CmdHelp)) << "a command no target takes";
}

TEST_F(FrameworkTest, ToolbarButtonClicksAreRouted) {
  m_frame.page.states[CmdGoHome] = {};
  const HWND toolbar = m_frame.ToolBar().Hwnd();
  // lParam is the toolbar's handle, as in the toolbar's own WM_COMMAND.
  SendMessageW(m_frame.Hwnd(), WM_COMMAND, MAKEWPARAM(CmdGoHome, BN_CLICKED), reinterpret_cast<LPARAM>(toolbar));
  EXPECT_EQ(m_frame.page.handled, std::vector<UINT>{CmdGoHome});
}

struct KeyCase {
  const char* description;
  UINT key;
  bool control;
  UINT command;  // 0: no accelerator
};

class AcceleratorTest : public FrameworkTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorTest, AKeyOnThePaneBecomesItsRoutedCommand) {
  const KeyCase& c = GetParam();
  // The page window takes every command.
#define TTX_TAKE_COMMAND(name, id) m_frame.page.states[name] = {};
  // The X-macro puts one entry per viewer command into the page's states, so the page takes
  // whatever command a key maps to and the test checks only which one.
  TTX_VIEWER_COMMANDS(TTX_TAKE_COMMAND)
#undef TTX_TAKE_COMMAND
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  // Ctrl is marked down with the high bit, 0x80, in this thread's keyboard state. It is cleared
  // again after, so later cases do not run with Ctrl held.
  keys[VK_CONTROL] = c.control ? 0x80 : 0;
  ASSERT_TRUE(SetKeyboardState(keys));
  MSG message{};
  // The key is addressed to the pane, child 0xE900. PreTranslateMessage is called directly,
  // without a message loop.
  message.hwnd = GetDlgItem(m_frame.Hwnd(), 0xE900);
  message.message = WM_KEYDOWN;
  message.wParam = c.key;
  const bool translated = m_frame.PreTranslateMessage(message);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  // Plain R and F2 have no accelerator: nothing is translated and no command runs.
  EXPECT_EQ(translated, c.command != 0);
  EXPECT_EQ(m_frame.page.handled, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorTest,
                         testing::Values(KeyCase{"F5", VK_F5, false, CmdRefresh},
                                         KeyCase{"F11", VK_F11, false, CmdToggleFullScreen},
                                         KeyCase{"KeypadPlus", VK_ADD, false, CmdNextPage},
                                         KeyCase{"KeypadMinus", VK_SUBTRACT, false, CmdPreviousPage},
                                         KeyCase{"PageDown", VK_NEXT, false, CmdNextSubPage},
                                         KeyCase{"PageUp", VK_PRIOR, false, CmdPreviousSubPage},
                                         KeyCase{"Home", VK_HOME, false, CmdFirstSubPage},
                                         KeyCase{"End", VK_END, false, CmdLastSubPage},
                                         KeyCase{"CtrlHome", VK_HOME, true, CmdGoHome},
                                         KeyCase{"CtrlLeft", VK_LEFT, true, CmdGoBack},
                                         KeyCase{"CtrlRight", VK_RIGHT, true, CmdGoForward},
                                         KeyCase{"CtrlR", 'R', true, CmdFastTextRed},
                                         KeyCase{"CtrlB", 'B', true, CmdFastTextCyan},
                                         KeyCase{"PlainR", 'R', false, 0},
                                         KeyCase{"F2", VK_F2, false, 0}),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                           // The description also names each case, so every description must be
                           // unique and valid as a test name.
                           return std::string(param.param.description);
                         });

TEST_F(FrameworkTest, MenuItemsAreGreyedAndCheckedFromTheTargetsWhenTheMenuOpens) {
  // These are the submenus' positions on the menu bar, counted from 0.
  constexpr int kView = 1, kGo = 2, kHelp = 4;  // File, View, Go, Favorites, Help
  m_frame.page.states[CmdGoBack] = CommandState::Enable(false);
  m_frame.page.states[CmdGoForward] = {};
  m_frame.page.states[CmdFollowSubPages] = CommandState::Check(true);
  m_frame.page.states[CmdStepSubPages] = CommandState::Check(false);
  m_frame.application.states[CmdAbout] = {};
  m_frame.application.states[CmdGoBack] = {};  // behind the page window: not asked

  // Enable(false) greys the item and {} leaves it enabled. CmdHelp has no target at all and is
  // greyed too.
  EXPECT_EQ(MenuState(kGo, CmdGoBack) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(kGo, CmdGoForward) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(kView, CmdFollowSubPages) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(MenuState(kView, CmdStepSubPages) & MF_CHECKED, 0u);
  EXPECT_EQ(MenuState(kHelp, CmdAbout) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(kHelp, CmdHelp) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "no target takes it";

  // The next opening shows the states of then.
  m_frame.page.states[CmdGoBack] = {};
  m_frame.page.states[CmdFollowSubPages] = CommandState::Check(false);
  m_frame.page.states[CmdStepSubPages] = CommandState::Check(true);
  EXPECT_EQ(MenuState(kGo, CmdGoBack) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(kView, CmdFollowSubPages) & MF_CHECKED, 0u);
  EXPECT_EQ(MenuState(kView, CmdStepSubPages) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

// Quits the loop the first time it runs.
class CQuitOnIdle final : public ttx::ui::IIdleHandler {
 public:
  // PostQuitMessage(3) makes loop.Run return 3.
  void OnIdle() override { PostQuitMessage(3); }
};

TEST_F(FrameworkTest, ToolbarButtonsAndStatusPanesFollowTheStatesAtIdle) {
  const HWND toolbar = m_frame.ToolBar().Hwnd();
  // The 0 entries are separators between the button groups.
  const int expectedIds[] = {CmdGoBack, CmdGoForward, CmdGoHome, CmdRefresh, 0, CmdToggleFullScreen, 0, CmdFontMenu};
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(std::size(expectedIds)));
  for (int index = 0; index < static_cast<int>(std::size(expectedIds)); ++index) {
    TBBUTTON button{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.idCommand, expectedIds[index]) << "button " << index;
  }

  m_frame.page.states[CmdGoBack] = CommandState::Enable(false);
  m_frame.page.states[CmdGoForward] = {};
  m_frame.page.states[CmdGoHome] = {};
  m_frame.page.states[CmdRefresh] = {};
  m_frame.page.states[IDS_PANE_PAGE] = CommandState::Show(L"Page 100");
  m_frame.page.states[IDS_PANE_SUBPAGE] = CommandState::Show(L"2/5");
  // The full-screen state comes from the application, the only target that has it.
  m_frame.application.states[CmdToggleFullScreen] = CommandState::Check(true);
  CMessageLoop loop;
  CQuitOnIdle quit;
  // The frame, as an idle handler, updates the toolbar buttons and status panes.
  loop.AddIdleHandler(m_frame);
  loop.AddIdleHandler(quit);
  ShowWindow(m_frame.Hwnd(), SW_SHOW);
  EXPECT_EQ(loop.Run(), 3);
  // quit is removed so that RunIdleHandlers below posts no second WM_QUIT, which would be left in
  // this thread's queue.
  loop.RemoveIdleHandler(quit);

  EXPECT_EQ(ButtonState(CmdGoBack) & TBSTATE_ENABLED, 0);
  EXPECT_NE(ButtonState(CmdGoForward) & TBSTATE_ENABLED, 0);
  EXPECT_NE(ButtonState(CmdToggleFullScreen) & TBSTATE_CHECKED, 0);
  // The panes made from IDS_PANE_PAGE and IDS_PANE_SUBPAGE read back at indexes 1 and 2.
  EXPECT_EQ(m_frame.StatusBar().PaneText(1), L"Page 100");
  EXPECT_EQ(m_frame.StatusBar().PaneText(2), L"2/5");

  // COM is initialised only around the screenshot.
  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_HRESULT_SUCCEEDED(ttxtest::SaveWindowScreenshot(m_frame.Hwnd(), "framework-frame"));
  CoUninitialize();

  // A disabled pane is empty; a button follows the next change.
  m_frame.page.states[CmdGoBack] = {};
  // A pane state that is off shows an empty pane even though it carries text.
  m_frame.page.states[IDS_PANE_SUBPAGE] = {false, false, L"9/9"};
  // RunIdleHandlers updates once without running the loop.
  loop.RunIdleHandlers();
  EXPECT_NE(ButtonState(CmdGoBack) & TBSTATE_ENABLED, 0);
  EXPECT_EQ(m_frame.StatusBar().PaneText(2), L"");
  loop.RemoveIdleHandler(m_frame);
}

TEST_F(FrameworkTest, ThePaneFillsTheSpaceBetweenTheBars) {
  RECT client{}, pane{}, toolbar{}, status{};
  GetClientRect(m_frame.Hwnd(), &client);
  GetWindowRect(GetDlgItem(m_frame.Hwnd(), 0xE900), &pane);
  GetWindowRect(m_frame.ToolBar().Hwnd(), &toolbar);
  GetWindowRect(m_frame.StatusBar().Hwnd(), &status);
  // The pane spans from the toolbar's bottom to the status bar's top, across the client's full
  // width.
  EXPECT_EQ(pane.top, toolbar.bottom);
  EXPECT_EQ(pane.bottom, status.top);
  EXPECT_EQ(pane.right - pane.left, client.right);
  EXPECT_GE(toolbar.bottom - toolbar.top, 30) << "buttons of 30 x 30";
}

// A plain window of our framework whose handlers the tests script.
class CScriptedWindow final : public ttx::ui::CWnd {
 public:
  ~CScriptedWindow() override { Destroy(); }

  bool createResult = true;
  bool throwOnCommand = false;
  std::vector<WPARAM> appMessages;
  bool ncDestroyed = false;

 protected:
  // Returning false here refuses creation; see CreationRefusedByOnCreateFails.
  bool OnCreate(const CREATESTRUCTW&) override { return createResult; }
  void OnCommand(UINT, UINT, HWND) override {
    if (throwOnCommand) throw std::runtime_error("handler failed");
  }
  // WM_APP + 1 is caught before the base window procedure and recorded, so tests can see which of
  // those messages reached the window.
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP + 1) {
      appMessages.push_back(wParam);
      return 0;
    }
    return CWnd::WndProc(message, wParam, lParam);
  }
  void OnNcDestroy() override { ncDestroyed = true; }
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.lpszClassName = kPlainClass;
    ASSERT_TRUE(ttx::ui::CWnd::RegisterWindowClass(windowClass));
    // Registering the same class twice must still succeed.
    ASSERT_TRUE(ttx::ui::CWnd::RegisterWindowClass(windowClass)) << "registering twice is fine";
    m_args.className = kPlainClass;
    m_args.style = WS_POPUP;
    m_args.rect = {0, 0, 10, 10};
  }

  // A message-only window: it gets only the messages the test sends it.
  HWND CreateMessageWindow(CScriptedWindow& window) {
    // HWND_MESSAGE as the parent makes a message-only window. Style 0 replaces the WS_POPUP of
    // SetUp.
    m_args.parent = HWND_MESSAGE;
    m_args.style = 0;
    return window.Create(m_args);
  }

  ttx::ui::WindowArgs m_args;
};

TEST_F(WindowTest, CreationRefusedByOnCreateFails) {
  CScriptedWindow window;
  window.createResult = false;
  EXPECT_EQ(window.Create(m_args), nullptr);
  EXPECT_EQ(window.Hwnd(), nullptr);
  // Even a refused creation delivers WM_NCDESTROY to the object.
  EXPECT_TRUE(window.ncDestroyed);
}

TEST_F(WindowTest, AThrowingHandlerLeavesTheWindowUsable) {
  CScriptedWindow window;
  ASSERT_NE(window.Create(m_args), nullptr);
  window.throwOnCommand = true;
  // The handler's exception does not end the window: it stays, and the next message is handled as
  // usual.
  SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(1, 0), 0);
  EXPECT_TRUE(IsWindow(window.Hwnd()));
  SendMessageW(window.Hwnd(), WM_APP + 1, 42, 0);
  EXPECT_EQ(window.appMessages, std::vector<WPARAM>{42});
}

TEST_F(WindowTest, DestroyingTheWindowForgetsItsHandle) {
  CScriptedWindow window;
  const HWND hwnd = window.Create(m_args);
  ASSERT_NE(hwnd, nullptr);
  // DestroyWindow is called directly, not through the wrapper. The object must still learn of it
  // and forget its handle.
  DestroyWindow(hwnd);
  EXPECT_EQ(window.Hwnd(), nullptr);
  EXPECT_TRUE(window.ncDestroyed);
  EXPECT_FALSE(IsWindow(hwnd));
}

// Counts idle runs: the first posts a message to the window, the second
// starts a timer whose third tick ends the loop.
class CIdleScript final : public ttx::ui::IIdleHandler {
 public:
  explicit CIdleScript(HWND window) : m_window(window) {}
  void OnIdle() override {
    ++runs;
    // Handling the posted message counts as work, so the idle handlers run a second time, and that
    // run starts the timer. The timer's ticks must not trigger idle runs, so runs stays at 2.
    if (runs == 1) PostMessageW(m_window, WM_APP + 1, 1, 0);
    // With no window, SetTimer returns a new id, and the tick arrives as WM_TIMER with OnTick as
    // its callback.
    if (runs == 2) s_timer = SetTimer(nullptr, 0, 10, &CIdleScript::OnTick);
  }

  int runs = 0;
  // These are static because the timer callback has no object to reach. They are never reset, and
  // only one test uses them.
  static inline int s_ticks = 0;
  static inline UINT_PTR s_timer = 0;

 private:
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    if (++s_ticks == 3) {
      // The timer is killed before quitting, so no tick comes after the third.
      KillTimer(nullptr, s_timer);
      PostQuitMessage(5);
    }
  }

  HWND m_window;
};

TEST_F(WindowTest, TheLoopRunsIdleHandlersAfterWorkButNotAfterTimerTicks) {
  CScriptedWindow window;
  ASSERT_NE(CreateMessageWindow(window), nullptr);
  CMessageLoop loop;
  CIdleScript script(window.Hwnd());
  loop.AddIdleHandler(script);
  EXPECT_EQ(loop.Run(), 5) << "the exit code of WM_QUIT";
  EXPECT_EQ(script.runs, 2);
  EXPECT_EQ(CIdleScript::s_ticks, 3);
  EXPECT_EQ(window.appMessages, std::vector<WPARAM>{1});
}

// Takes the messages WM_APP + 1 with wParam 1.
class CTakeOnes final : public ttx::ui::IMessageFilter {
 public:
  bool PreTranslateMessage(MSG& message) override {
    // Other messages pass through unrecorded. Only wParam 1 is taken, so only the message carrying
    // 2 reaches the window.
    if (message.message != WM_APP + 1) return false;
    seen.push_back(message.wParam);
    return message.wParam == 1;
  }
  std::vector<WPARAM> seen;
};

TEST_F(WindowTest, AMessageAFilterTakesNeverReachesTheWindow) {
  CScriptedWindow window;
  ASSERT_NE(CreateMessageWindow(window), nullptr);
  CMessageLoop loop;
  CTakeOnes filter;
  loop.AddFilter(filter);
  PostMessageW(window.Hwnd(), WM_APP + 1, 1, 0);
  PostMessageW(window.Hwnd(), WM_APP + 1, 2, 0);
  // WM_QUIT is retrieved only once the queue holds nothing else, so both messages posted above are
  // handled first.
  PostQuitMessage(0);
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(filter.seen, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(window.appMessages, std::vector<WPARAM>{2});
}

// The options dialog's template with two of its controls exchanged: a
// check box's caption as text, the "Sub Pages" radio group by index.
class CExchangeDialog final : public ttx::ui::CDialog {
 public:
  CExchangeDialog() : CDialog(IDD_OPTIONS) {}

  std::wstring text;
  int radio = 0;

  // Makes the protected UpdateData callable from the test.
  void Exchange(ttx::ui::CDataExchange::Direction direction) { UpdateData(direction); }

 protected:
  void DoDataExchange(const ttx::ui::CDataExchange& exchange) override {
    // The check box's caption is exchanged as text. Radio numbers the group starting at the Manual
    // button, so Manual is 0 and Received is 1.
    exchange.Text(IDC_OPTIONS_ALTERNATE_CHARSET, text);
    exchange.Radio(IDC_OPTIONS_SUBPAGES_MANUAL, radio);
  }
};

TEST(DataExchangeTest, TextsAndRadioGroupsGoBothWays) {
  using Direction = ttx::ui::CDataExchange::Direction;
  CExchangeDialog dialog;
  dialog.text = L"Schriftzeichen \u00c4\u00d6\u00dc";
  dialog.radio = 1;
  // Creating the dialog exchanges the values into the controls.
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_OPTIONS_SUBPAGES_RECEIVED), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_OPTIONS_SUBPAGES_MANUAL), BST_UNCHECKED);
  dialog.text.clear();
  // 7 must be overwritten by reading the controls back.
  dialog.radio = 7;
  dialog.Exchange(Direction::kFromControls);
  EXPECT_EQ(dialog.text, L"Schriftzeichen \u00c4\u00d6\u00dc");
  EXPECT_EQ(dialog.radio, 1);

  // A button of the next group is checked, to show that an index outside the group leaves it
  // alone.
  CheckDlgButton(hwnd, IDC_OPTIONS_SYNC_ON_START, BST_CHECKED);
  dialog.radio = 2;  // past the group's two buttons: none checked
  dialog.Exchange(Direction::kToControls);
  EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_OPTIONS_SUBPAGES_MANUAL), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_OPTIONS_SUBPAGES_RECEIVED), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_OPTIONS_SYNC_ON_START), BST_CHECKED) << "the next group is left alone";
  dialog.Exchange(Direction::kFromControls);
  EXPECT_EQ(dialog.radio, -1) << "no button checked";
}

// An application whose start-up succeeds or fails as told; a successful
// one ends its loop at once with exit code 4.
class CTestApplication final : public ttx::ui::CApplication {
 public:
  explicit CTestApplication(bool starts) : CApplication(L"Framework Test"), m_starts(starts) {}

  std::vector<int> exitCodes;

 protected:
  bool InitInstance() override {
    // The quit message is posted before returning true, so the loop ends at once with 4.
    if (m_starts) PostQuitMessage(4);
    return m_starts;
  }
  int ExitInstance(int exitCode) override {
    exitCodes.push_back(exitCode);
    // The 100 added makes ExitInstance's value tell apart from the loop's exit code.
    return exitCode + 100;
  }

 private:
  bool m_starts;
};

TEST(ApplicationTest, RunEndsWithExitInstanceWhetherOrNotStartUpSucceeded) {
  CTestApplication started(true);
  EXPECT_EQ(started.Run(), 104) << "ExitInstance decides the exit code";
  EXPECT_EQ(started.exitCodes, std::vector<int>{4}) << "the loop's exit code";
  CTestApplication failed(false);
  // A failed start runs no loop: ExitInstance gets -1 and returns 99.
  EXPECT_EQ(failed.Run(), 99);
  EXPECT_EQ(failed.exitCodes, std::vector<int>{-1}) << "no loop ran";
}

TEST(ApplicationTest, TheProfileLivesUnderTheCompanyKey) {
  CTestApplication application(true);
  EXPECT_EQ(application.Profile(), nullptr) << "before the company key is set";
  application.SetRegistryKey(L"Velmor Tessaline");
  ASSERT_NE(application.Profile(), nullptr);
  // The profile's path is Software, then the company key given to SetRegistryKey, then the name
  // given to the constructor.
  EXPECT_EQ(application.Profile()->KeyPath(), L"Software\\Velmor Tessaline\\Framework Test");
}

TEST(WaitCursorTest, ShowsTheHourglassWhileItLivesThenTheCursorBefore) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // The arrow is set first, so the cursor to be restored is known.
  SetCursor(arrow);
  {
    ttx::ui::CWaitCursor wait;
    // LoadCursorW returns the same shared handle for a system cursor, so handles can be compared
    // directly.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace

// The viewer's frame window.
#include "TeletextFrame.h"

#include <algorithm>

#include "FontFamilies.h"
#include "FrameMenus.h"
#include "GdiHandles.h"
#include "RegKey.h"
#include "ResourceString.h"
#include "TtMessages.h"
#include "TextConversion.h"
#include "ViewerIds.h"
#include "ViewerMessages.h"

namespace ttx::display {

namespace {

// Child-window IDs given to the page pane, the status bar and the toolbar in OnCreate.
constexpr UINT kPaneId = 0xE900;
constexpr UINT kStatusBarId = 0xE801;
constexpr UINT kToolBarId = 0xE800;
// Used as both the width and the height of every toolbar button.
constexpr int kButtonSize = 30;
constexpr DWORD kFrameStyle = WS_OVERLAPPEDWINDOW;
constexpr wchar_t kAdaptationsKey[] = L"Software\\Velmor Tessaline\\lumiview\\Adaptations";
// Cap on how many fixed-pitch TrueType families the font drop-down lists.
constexpr size_t kMaxFontItems = 10;

// 48 columns and 25 rows of 12-point Courier New, the frame and a scroll
// bar around them; centred on the screen.
RECT InitialRect() {
  // The width is 48 average character widths plus both sizing borders and one vertical scroll bar;
  // the height is menu, caption, 25 text rows and 20 more pixels. For example, 7-pixel characters,
  // 4-pixel borders and a 17-pixel scroll bar give 336 + 8 + 17 = 361 pixels.
  const TEXTMETRICW metrics = com::ScreenFontMetrics(L"Courier New", 12);
  const int width = 48 * metrics.tmAveCharWidth + 2 * GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXVSCROLL);
  const int height = GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYCAPTION) + 25 * metrics.tmHeight + 20;
  // Centring halves the spare screen space; on a screen smaller than the window the result is
  // negative and the window starts partly off-screen.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return {left, top, left + width, top + height};
}

// The Caption value replaces the application name only when both the key opens and the value
// reads; any failure falls back to the resource string.
std::wstring BaseTitle() {
  com::CRegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAdaptationsKey, KEY_READ) == ERROR_SUCCESS)
    if (auto caption = key.ReadString(L"Caption")) return *caption;
  return ui::LoadResourceString(IDS_APPLICATION_NAME);
}

}  // namespace

namespace {

// The range is inclusive, hence the + 1; FillRecentFileMenu gets this as its number of slots.
constexpr size_t kRecentFileCommands = TTX_RECENT_FILE_COMMAND_LAST - TTX_RECENT_FILE_COMMAND_FIRST + 1;

}  // namespace

CTeletextFrame::CTeletextFrame(const ui::CProfile& profile, ui::CRecentFileList* recentFiles)
    : m_profile(profile), m_recentFiles(recentFiles) {}

// The page window is removed from the router here, in the destructor body, so the router no longer
// refers to it when the unique_ptr destroys it afterwards.
CTeletextFrame::~CTeletextFrame() {
  Destroy();
  if (m_pageWindow) Router().Remove(*m_pageWindow);
}

// A failed class registration returns false before any window exists.
bool CTeletextFrame::Create(int showCommand, const std::optional<PageAddress>& start) {
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (!RegisterWindowClass(windowClass)) return false;
  // m_start must be set before CFrameWindow::Create, because OnCreate runs inside that call and
  // builds the page window from it.
  m_start = start.value_or(StartPageAddress());
  const std::wstring title = ui::LoadResourceString(IDS_FRAME_TITLE);
  ui::WindowArgs args;
  args.className = kClassName;
  args.title = title.c_str();
  args.style = kFrameStyle;
  args.rect = InitialRect();
  args.menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU));
  // OnCreate runs inside this call; its false, for example when the page window cannot be created,
  // fails creation here.
  if (!CFrameWindow::Create(args)) return false;
  LoadAcceleratorTable(IDR_ACCELERATORS);
  SendMessageW(Hwnd(), WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PAGE))));
  // The Fast Text submenu can only be filled once the menu is attached, and it uses the links of
  // the start page.
  BuildFastTextMenu();
  ShowWindow(Hwnd(), showCommand);
  UpdateWindow(Hwnd());
  return true;
}

bool CTeletextFrame::OnCreate(const CREATESTRUCTW&) {
  // The handler is set before the page window's Create, so every file the page window uses from
  // then on joins the recent-file list.
  m_pageWindow = std::make_unique<CPageWindow>(m_profile, m_start);
  if (m_recentFiles) m_pageWindow->SetFileUsedHandler([this](const std::wstring& path) { m_recentFiles->Add(path); });
  if (!m_pageWindow->Create(Hwnd(), kPaneId)) return false;
  // The router now also consults the page window, which OnInitMenuPopup relies on for the Channels
  // state; the destructor removes it again.
  Router().Add(*m_pageWindow);
  SetPane(m_pageWindow->Hwnd());
  // The two panes are keyed by string IDs; QueryCommandState answers for those same IDs with the
  // text to show.
  if (!StatusBar().Create(Hwnd(), kStatusBarId, {IDS_PANE_PAGE, IDS_PANE_SUBPAGE})) return false;
  if (!ToolBar().Create(Hwnd(), kToolBarId, IDR_TOOLBAR, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS))
    return false;
  // Back and Forward go one step when pressed and list the history from
  // their arrows; the font button only opens its menu.
  ToolBar().SetDropDown(CmdGoBack, false);
  ToolBar().SetDropDown(CmdGoForward, false);
  ToolBar().SetDropDown(CmdFontMenu, true);
  ToolBar().SetButtonSize(kButtonSize, kButtonSize);
  // Layout follows the creation of both bars so that the pane is sized between them.
  RecalcLayout();
  UpdateTitle();
  return true;
}

void CTeletextFrame::OnDestroy() {
  // Destroying the frame ends the program's message loop.
  PostQuitMessage(0);
  Default();
}

// Close destroys the window at once, with no prompt; OnDestroy then posts the quit.
void CTeletextFrame::OnClose() { DestroyWindow(Hwnd()); }

// ---- messages and commands ----

LRESULT CTeletextFrame::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const ViewerMessages& viewer = ViewerMessages::Get();
  // GotoPage, also posted to the root window by an OLE link's DoVerb, is sent on to the page
  // window; without one it is answered with 0.
  if (message == TtMessages::Get().GotoPage)
    return m_pageWindow ? SendMessageW(m_pageWindow->Hwnd(), message, wParam, lParam) : 0;
  // On WindowChanged the Fast Text menu, the title and the server-lost note are all refreshed from
  // the page window's current state.
  if (message == viewer.WindowChanged) {
    BuildFastTextMenu();
    UpdateTitle();
    ShowServerLost();
    return 0;
  }
  if (message == viewer.EnterFullScreen) {
    EnterFullScreen();
    return 0;
  }
  if (message == viewer.CancelFullScreen) {
    LeaveFullScreen();
    return 0;
  }
  return CFrameWindow::WndProc(message, wParam, lParam);
}

bool CTeletextFrame::HandleCommand(UINT id) {
  switch (id) {
    case CmdExit:
      DestroyWindow(Hwnd());
      return true;
    case CmdToggleFullScreen:
      // Toggles through the same guarded routines that Esc and WM_ACTIVATEAPP use, so a repeated
      // request changes nothing.
      m_fullScreen ? LeaveFullScreen() : EnterFullScreen();
      return true;
    case CmdFastTextRed:
    case CmdFastTextGreen:
    case CmdFastTextYellow:
    case CmdFastTextCyan:
      // The FastText index passed on is the command's offset from CmdFastTextRed.
      if (m_pageWindow) m_pageWindow->ActivateFastText(id - CmdFastTextRed);
      return true;
    default:
      break;
  }
  // An ID past the end of the current list is still reported as handled but opens nothing.
  if (id >= TTX_RECENT_FILE_COMMAND_FIRST && id <= TTX_RECENT_FILE_COMMAND_LAST) {
    const size_t index = id - TTX_RECENT_FILE_COMMAND_FIRST;
    if (m_pageWindow && m_recentFiles && index < m_recentFiles->Paths().size())
      m_pageWindow->OpenPageFile(m_recentFiles->Paths()[index]);
    return true;
  }
  return false;
}

std::optional<ui::CommandState> CTeletextFrame::QueryCommandState(UINT id) {
  const CPageWindow* page = m_pageWindow.get();
  // Only broadcast pages, those with no file name, show page and subpage in the status bar; file
  // pages leave both panes empty.
  const bool broadcast = page && page->Address().FileName.empty();
  switch (id) {
    case CmdExit:
      return ui::CommandState::Enable(true);
    case CmdToggleFullScreen:
      return ui::CommandState::Check(m_fullScreen);
    case CmdFastTextRed:
    case CmdFastTextGreen:
    case CmdFastTextYellow:
    case CmdFastTextCyan:
      // Enabled only when the page has a FastText link at this command's offset; with two links
      // only the commands at offsets 0 and 1 are enabled.
      return ui::CommandState::Enable(page && id - CmdFastTextRed < page->Links().FastTextCount());
    case CmdFontMenu:
      return ui::CommandState::Enable(true);
    case IDS_PANE_PAGE:
      if (!broadcast) return ui::CommandState::Show(L"");
      return ui::CommandState::Show(ui::FormatResourceString(
          IDS_STATUS_PAGE, DisplayMagazine(page->Address().Magazine), int{page->Address().Page}));
    case IDS_PANE_SUBPAGE:
      if (!broadcast || page->NumSubPages() == 0) return ui::CommandState::Show(L"");
      // Subpages are stored from 0 and shown from 1: SubPage 2 of a page with 5 subpages is shown
      // as 3 against 5.
      return ui::CommandState::Show(ui::FormatResourceString(IDS_STATUS_SUBPAGE, page->Address().SubPage + 1,
                                                             int{page->NumSubPages()}));
    default:
      break;
  }
  // History items are only created when a history menu is shown, so they are always enabled.
  if (id >= TTX_HISTORY_COMMAND_FIRST && id <= TTX_HISTORY_COMMAND_LAST) return ui::CommandState::Enable(true);
  if (id >= TTX_RECENT_FILE_COMMAND_FIRST && id <= TTX_RECENT_FILE_COMMAND_LAST)
    return ui::CommandState::Enable(m_recentFiles && id - TTX_RECENT_FILE_COMMAND_FIRST < m_recentFiles->Paths().size());
  if (id >= TTX_FONT_COMMAND_FIRST && id <= TTX_FONT_COMMAND_LAST) {
    const size_t index = id - TTX_FONT_COMMAND_FIRST;
    // The item naming the page window's current font, compared without regard to case, is checked;
    // an ID beyond the last listed families is unchecked.
    const bool current = page && index < m_fontFamilies.size() &&
                         lstrcmpiW(m_fontFamilies[index].c_str(), page->FontName().c_str()) == 0;
    return ui::CommandState::Check(current);
  }
  return std::nullopt;
}

void CTeletextFrame::ShowServerLost() {
  // The note is written once and this code never resets the flag, so later WindowChanged messages
  // leave the status bar alone.
  if (m_serverLostShown || !m_pageWindow || !m_pageWindow->ServerLost()) return;
  StatusBar().SetMessageText(ui::LoadResourceString(IDS_SERVER_LOST));
  m_serverLostShown = true;
}

void CTeletextFrame::BuildFastTextMenu() {
  std::vector<std::wstring> captions;
  if (m_pageWindow) {
    const CLinkCollection& links = m_pageWindow->Links();
    for (size_t i = 0; i < links.FastTextCount(); ++i) {
      const CLinkFastText& link = links.FastText(i);
      // A link without a label is named by its magazine and page number instead.
      captions.push_back(link.Label().empty()
                             ? ui::FormatResourceString(IDS_LINK_PAGE_NAME, DisplayMagazine(link.Magazine()),
                                                        int{link.Page()})
                             : Widen(link.Label()));
    }
  }
  // An empty list is passed when there is no page window or the page has no FastText links.
  FillFastTextMenu(GetMenu(Hwnd()), captions);
}

void CTeletextFrame::UpdateTitle() {
  const std::wstring base = BaseTitle();
  std::wstring title = base;
  // File pages put the file name, without its folders, before the base title; broadcast pages show
  // the base title alone.
  if (m_pageWindow && !m_pageWindow->Address().FileName.empty()) {
    const std::string& path = m_pageWindow->Address().FileName;  // UTF-8
    // Both kinds of slash are searched, so a path ending in news/p100 gives p100; a path with
    // neither is used whole.
    const size_t slash = path.find_last_of("\\/");
    title = Widen(slash == std::string::npos ? path : path.substr(slash + 1), CP_UTF8) + L" - " + base;
  }
  SetWindowTextW(Hwnd(), title.c_str());
}

// ---- keys and focus ----

void CTeletextFrame::OnSetFocus(HWND) {
  // Focus is passed on to the pane so that keys go straight to the page window.
  if (m_pageWindow && m_pageWindow->Hwnd()) SetFocus(m_pageWindow->Hwnd());
}

void CTeletextFrame::OnKeyDown(UINT key, UINT flags) {
  // Esc never reaches the page window: it leaves full screen, or does nothing outside it.
  if (key == VK_ESCAPE) {
    if (m_fullScreen) LeaveFullScreen();
    return;
  }
  if (m_pageWindow) SendMessageW(m_pageWindow->Hwnd(), WM_KEYDOWN, key, flags);
}

void CTeletextFrame::OnChar(wchar_t character, UINT flags) {
  // Esc also arrives as a character; outside full screen it is passed on like any other character,
  // unlike in OnKeyDown.
  if (character == VK_ESCAPE && m_fullScreen) {
    LeaveFullScreen();
    return;
  }
  if (m_pageWindow) SendMessageW(m_pageWindow->Hwnd(), WM_CHAR, character, flags);
}

void CTeletextFrame::OnActivateApp(bool, DWORD) {
  // Switching away from (or back to) the program leaves full screen.
  if (m_fullScreen) PostMessageW(Hwnd(), WM_COMMAND, CmdToggleFullScreen, 0);
  Default();
}

// ---- full screen ----

void CTeletextFrame::EnterFullScreen() {
  if (m_fullScreen) return;
  // Bar visibility is saved so that leaving full screen shows again only the bars that were
  // showing.
  m_toolBarWasVisible = IsWindowVisible(ToolBar().Hwnd()) != FALSE;
  m_statusBarWasVisible = IsWindowVisible(StatusBar().Hwnd()) != FALSE;
  ShowWindow(ToolBar().Hwnd(), SW_HIDE);
  ShowWindow(StatusBar().Hwnd(), SW_HIDE);
  RecalcLayout();
  // length must be set before GetWindowPlacement; LeaveFullScreen restores this placement.
  m_placement.length = sizeof(m_placement);
  GetWindowPlacement(Hwnd(), &m_placement);
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE);
  // Caption and sizing frame are removed; the SWP_FRAMECHANGED below makes the new style take
  // effect.
  SetWindowLongPtrW(Hwnd(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
  HMENU menu = GetMenu(Hwnd());
  // The menu is detached before it is destroyed; LeaveFullScreen loads a new copy from the
  // resources.
  SetMenu(Hwnd(), nullptr);
  if (menu) DestroyMenu(menu);
  // Topmost, from the origin, at the size of the primary screen.
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
               SWP_FRAMECHANGED);
  if (m_pageWindow) m_pageWindow->SetFullScreen(true);
  m_fullScreen = true;
}

void CTeletextFrame::LeaveFullScreen() {
  if (!m_fullScreen) return;
  if (m_toolBarWasVisible) ShowWindow(ToolBar().Hwnd(), SW_SHOW);
  if (m_statusBarWasVisible) ShowWindow(StatusBar().Hwnd(), SW_SHOW);
  m_fullScreen = false;
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE);
  SetWindowLongPtrW(Hwnd(), GWL_STYLE, style | WS_CAPTION | WS_THICKFRAME);
  // A menu loaded from the resources has none of the filled-in items, hence the favourites and
  // Fast Text rebuilds below.
  SetMenu(Hwnd(), LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
  SetWindowPlacement(Hwnd(), &m_placement);
  SetWindowPos(Hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  if (m_pageWindow) m_pageWindow->SetFullScreen(false);
  if (m_pageWindow) m_pageWindow->RebuildFavoritesMenu();
  BuildFastTextMenu();
  RecalcLayout();
}

// ---- menus ----

void CTeletextFrame::OnInitMenuPopup(HMENU menu, UINT position, bool systemMenu) {
  // The recent-file items are refilled for every popup that is not the system menu, before the
  // base class handles the popup.
  if (!systemMenu && m_recentFiles)
    ui::FillRecentFileMenu(menu, TTX_RECENT_FILE_COMMAND_FIRST, kRecentFileCommands, m_recentFiles->Paths());
  CFrameWindow::OnInitMenuPopup(menu, position, systemMenu);
  // A submenu carries no command of its own: the "Channels" submenu takes
  // the state of command 148 here.
  if (systemMenu || menu != GetSubMenu(GetMenu(Hwnd()), kGoMenuPosition)) return;
  // The Channels submenu is enabled or greyed according to the state the router reports for
  // CmdChannels.
  const bool enabled = Router().QueryState(CmdChannels).enabled;
  EnableMenuItem(menu, kChannelsMenuPosition, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}

void CTeletextFrame::OnMeasureItem(UINT controlId, MEASUREITEMSTRUCT& item) {
  if (m_pageWindow && item.CtlType == ODT_MENU) {
    SendMessageW(m_pageWindow->Hwnd(), WM_MEASUREITEM, controlId, reinterpret_cast<LPARAM>(&item));
  } else {
    Default();
  }
}

void CTeletextFrame::OnDrawItem(UINT controlId, const DRAWITEMSTRUCT& item) {
  if (m_pageWindow && item.CtlType == ODT_MENU) {
    SendMessageW(m_pageWindow->Hwnd(), WM_DRAWITEM, controlId, reinterpret_cast<LPARAM>(&item));
  } else {
    Default();
  }
}

// ---- toolbar drop-down menus ----

LRESULT CTeletextFrame::OnNotify(const NMHDR& header) {
  // Only drop-down arrows on this frame's toolbar are handled here; other notifications go to the
  // base class.
  if (header.hwndFrom != ToolBar().Hwnd() || header.code != TBN_DROPDOWN) return CFrameWindow::OnNotify(header);
  OnToolBarDropDown(static_cast<UINT>(reinterpret_cast<const NMTOOLBARW&>(header).iItem));
  // TBDDRET_DEFAULT tells the toolbar that the drop-down was handled.
  return TBDDRET_DEFAULT;
}

void CTeletextFrame::OnToolBarDropDown(UINT button) {
  switch (button) {
    case CmdGoBack:
      ShowHistoryMenu(button, -1);
      break;
    case CmdGoForward:
      ShowHistoryMenu(button, 1);
      break;
    case CmdFontMenu:
      ShowFontMenu();
      break;
    default:
      break;
  }
}

void CTeletextFrame::ShowHistoryMenu(UINT button, long direction) {
  if (!m_pageWindow) return;
  const PageHistory& history = m_pageWindow->History();
  // Back lists the entries before the current one, Forward those after it.
  HMENU menu = CreateHistoryMenu(direction < 0 ? history.Before() : history.After());
  if (!menu) return;
  const UINT chosen = TrackDropDownMenu(menu, ToolBar().ButtonScreenRect(button), Hwnd());
  // For example, Back's third item, TTX_HISTORY_COMMAND_FIRST + 2, becomes MoveInHistory(-3).
  DestroyMenu(menu);
  // Item k of the menu is k + 1 entries away.
  if (chosen >= TTX_HISTORY_COMMAND_FIRST && chosen <= TTX_HISTORY_COMMAND_LAST)
    m_pageWindow->MoveInHistory(direction * static_cast<long>(chosen - TTX_HISTORY_COMMAND_FIRST + 1));
}

void CTeletextFrame::ShowFontMenu() {
  if (!m_pageWindow) return;
  HDC screen = GetDC(nullptr);
  // Families are listed anew each time the menu opens, and QueryCommandState checks items against
  // this latest list.
  m_fontFamilies = viewer::FixedPitchTrueTypeFamilies(screen, kMaxFontItems);
  ReleaseDC(nullptr, screen);
  HMENU menu = CreateFontMenu(m_fontFamilies);
  if (!menu) return;
  const UINT chosen = TrackDropDownMenu(menu, ToolBar().ButtonScreenRect(CmdFontMenu), Hwnd());
  DestroyMenu(menu);
  // When the choice lies below the font range this subtraction wraps, which is why chosen is
  // compared with the first ID before index is used.
  const size_t index = chosen - TTX_FONT_COMMAND_FIRST;
  if (chosen >= TTX_FONT_COMMAND_FIRST && index < m_fontFamilies.size()) m_pageWindow->SetFontName(m_fontFamilies[index]);
}

}  // namespace ttx::display

// The page window: connection, showing pages, notifications, painting and
// timers.
#include "PageWindow.h"

#include <oleauto.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "FrameMenus.h"
#include "GdiLinkPainter.h"
#include "LinkDetectors.h"
#include "OptionsDialog.h"
#include "PageDropSource.h"
#include "PageFileStore.h"
#include "PagePrinter.h"
#include "PageRendererBase.h"
#include "ProgramPaths.h"
#include "PageWindowRules.h"
#include "PrintDialog.h"
#include "Printers.h"
#include "ResourceString.h"
#include "SearchDialog.h"
#include "Telephony.h"
#include "TextConversion.h"
#include "TtMessages.h"
#include "ViewerIds.h"
#include "ViewerMessages.h"
#include "WaitCursor.h"

namespace ttx::display {

namespace {

// Window timer ids. Each must be distinct within this window, and OnTimer dispatches on them. The
// first two make the flash cycle: kFlashTimer repeats and hides flashing cells, and each firing
// starts the one-shot kFlashOnTimer that shows them again.
enum Timer : UINT_PTR {
  kFlashTimer = 131,       // 1000 ms after every render: flashing cells off
  kFlashOnTimer = 628,     // 400 ms once: flashing cells back on
  kPollTimer = 869,        // 1000 ms without advising: try the missing page again
  kHideCursorTimer = 4534, // 3000 ms once in full screen: hide the cursor
  kLiveClockTimer = 4584,  // 500 ms: the live clock
};

// Timer periods in milliseconds. kFlashOnDelay must stay below kFlashPeriod: cells hide at t, come
// back at t+400 and hide again at t+1000, so they are off 400 ms and on 600 ms of each second.
constexpr UINT kFlashPeriod = 1000;
constexpr UINT kFlashOnDelay = 400;
constexpr UINT kPollPeriod = 1000;
constexpr UINT kHideCursorDelay = 3000;
constexpr UINT kLiveClockPeriod = 500;

// Passed wherever the shown subpage is fetched again rather than navigated to: RefreshPage,
// SavePageFile and the print source. Navigation passes 0, and a step back to an earlier subpage
// passes 1.
constexpr long kPreferLatest = -1;  // fRevBias of a refresh

constexpr wchar_t kHelpFileName[] = L"Teletext Pagoran.Hlp";
constexpr wchar_t kMakerSite[] = L"https://www.velmor-tessaline.example/";
constexpr wchar_t kEscape = 0x1B;

// Channel n's command: 177-182 for 0-5, 184-187 for 6-9.
std::optional<int16_t> ChannelOfCommand(UINT id) {
  // The two command ranges are not contiguous, so the second range is rebased to start at 6. For
  // example, CmdChannel6 + 2 gives channel 8, and any id outside both ranges gives nullopt.
  if (id >= CmdChannel0 && id <= CmdChannel5) return static_cast<int16_t>(id - CmdChannel0);
  if (id >= CmdChannel6 && id <= CmdChannel9) return static_cast<int16_t>(id - CmdChannel6 + 6);
  return std::nullopt;
}

// Shifts a rectangle in page-image coordinates by the margin on both axes into client coordinates.
// With margin 4, image rect (0,0,10,20) becomes (4,4,14,24).
RECT ClientRectOf(const PixelRect& rect, int margin) {
  return {margin + rect.left, margin + rect.top, margin + rect.right, margin + rect.bottom};
}

// A page file that cannot be read is reported once the window is up: the
// start page may be a file, read while the frame is still being made.
constexpr UINT kPageFileErrorMessage = WM_APP + 3;

// The server writes straight into the PageRecord through this pointer, so PageRecord must keep the
// layout of TELETEXT_PAGE.
TELETEXT_PAGE* AsServerPage(PageRecord& page) { return reinterpret_cast<TELETEXT_PAGE*>(&page); }

// Bytes 0-1 of the header and of rows 1 and 2 all zero: nothing received.
bool NothingReceived(const PageRecord& page) {
  return IsRowEmpty(page.Header) && IsRowEmpty(page.Display[0]) && IsRowEmpty(page.Display[1]);
}

}  // namespace

// The settings object gets a callback that writes fAlternateCharacterSet. Loading or changing the
// option therefore updates the flag that every renderer reads.
CPageWindow::CPageWindow(const ui::CProfile& profile, const PageAddress& start)
    : m_profile(profile),
      m_settings(profile, [](bool on) { fAlternateCharacterSet = on; }),
      m_start(start),
      // Without telephony, telephone numbers are no links.
      m_links(DetectorList(shell::TelephonyAvailable())),
      m_page(std::make_unique<PageRecord>()) {
  // Settings load only after all members are built, because the callback above may fire during the
  // load.
  m_settings.Load();
  // The page starts empty, so NothingReceived holds until a first fetch succeeds.
  ClearPageRecord(*m_page);
}

CPageWindow::~CPageWindow() { Destroy(); }

// CS_DBLCLKS is needed for OnLButtonDblClk to receive double clicks. The child starts with an
// empty rectangle for the parent to size, and its control id travels in the menu-handle slot, as
// Win32 does for child windows.
HWND CPageWindow::Create(HWND parent, UINT id) {
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (!RegisterWindowClass(windowClass)) return nullptr;
  ui::WindowArgs args;
  args.className = kClassName;
  args.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  args.exStyle = WS_EX_CLIENTEDGE;
  args.rect = {0, 0, 0, 0};
  args.parent = parent;
  args.menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
  return CWnd::Create(args);
}

// ---- connection ----

bool CPageWindow::OnCreate(const CREATESTRUCTW&) {
  // The link window is attached first because every link call below and in rendering takes it.
  m_linkWindow.Attach(Hwnd());
  // Without the class registered links still bind through the container.
  m_linkClass.Register();
  // Connects to the server, choosing advise (push) or poll mode from the settings. The mode
  // decides which timers and notifications are set up below.
  const HRESULT hr = m_connection.Connect(Hwnd(), m_settings.Server(), m_settings.AdvisePageUpdate());
  if (FAILED(hr)) {
    const std::wstring text = ui::FormatResourceString(IDS_SERVER_LOAD_FAILED, static_cast<unsigned>(hr));
    const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND);
    // Returning false fails the window's creation after the warning is shown.
    return false;
  }
  // The current station stays 0 unless advising is on and the server reports one. The shown
  // address follows the station.
  m_currentStation = 0;
  m_address.Channel = 0;
  if (m_connection.AdviseEnabled()) {
    short station = 0;
    if (m_connection.Succeeded(m_connection.Server()->GetStation(&station))) m_currentStation = station;
    m_address.Channel = m_currentStation;
  }
  ReadStationName();
  short stations = 0;
  if (m_connection.Succeeded(m_connection.Server()->GetNumStations(&stations))) m_stationCount = stations;

  // The favourites manager takes the window's handle, so it is made here and not in the
  // constructor. Its menu is filled at once.
  m_favorites = std::make_unique<shell::CFavoriteManager>(Hwnd());
  m_favorites->Load();
  RebuildFavoritesMenu();

  // History gets the step from the initial address to the start page here; ShowPage is told not to
  // add it again.
  m_history.Add(m_address, m_start);
  ShowPage(m_start, 0, false);

  // Without advising, the poll timer retries a page that has not arrived. With advising, the
  // server is asked for station and service-data notifications instead.
  if (!m_connection.AdviseEnabled()) {
    SetTimer(Hwnd(), kPollTimer, kPollPeriod, nullptr);
  } else {
    m_connection.AdviseStation();
    m_connection.AdviseServiceData(m_currentStation);
  }
  CreateLinkContainer();
  // The request is only carried out later, when SynchroniseClock gets decodable service data.
  if (m_settings.syncOnStart) m_clockSync.Request();
  SetTimer(Hwnd(), kLiveClockTimer, kLiveClockPeriod, nullptr);
  return true;
}

void CPageWindow::OnDestroy() {
  // Runs before the link container closes, since the clipboard's data object was built through one
  // of its links.
  FlushCopiedCells();
  // Shows a cursor hidden in full screen, so the system's display count is balanced before the
  // window goes.
  ShowCursor(true);
  m_settings.Save();
  KillTimer(Hwnd(), kFlashTimer);
  if (m_linkContainer) m_linkContainer->Close();
  m_linkContainer.Release();
  m_linkClass.Revoke();
  // The server connection goes last: the steps above still use it.
  m_connection.Disconnect();
  Default();
}

void CPageWindow::CreateLinkContainer() {
  // The style callback reads the settings on each call, so later changes to the font or subpage
  // mode reach the container without rebuilding it.
  m_linkContainer.Attach(CTeletextOleLinkContainer::Create(
      Hwnd(), m_connection.Server(), m_connection.AdviseEnabled(), CTeletextOleLinkContainer::DefaultLinkFilePath(),
      [this] { return CTeletextOleLinkContainer::WindowStyle{m_settings.fontName, m_settings.autoSubPages}; }));
}

// On failure the previous name is kept. The BSTR is copied with its stored length and freed on
// every path; SysFreeString accepts null.
void CPageWindow::ReadStationName() {
  ITeletextServer* server = m_connection.Server();
  if (!server) return;
  BSTR name = nullptr;
  if (m_connection.Succeeded(server->GetStationName(m_currentStation, &name)) && name)
    m_stationName.assign(name, SysStringLen(name));
  SysFreeString(name);
}

// ---- showing pages ----

void CPageWindow::ShowPage(const PageAddress& address, long revBias, bool addToHistory) {
  // The selection refers to the old page's cells, so it is dropped before anything else.
  m_selection.reset();
  ITeletextServer* server = m_connection.Server();
  if (!server) return;
  // Notifications for the previous address stop before the address changes. Each branch below
  // advises again as it needs.
  m_connection.UnAdvisePage();
  m_connection.UnAdviseHeader();

  const PageAddress previous = m_address;
  m_address = address;
  // Both kCurrentStation and 0xFF are taken as the current station.
  if (m_address.Channel == kCurrentStation || m_address.Channel == 0xFF) m_address.Channel = m_currentStation;
  // Reveal and file state are reset on every show. A page file starts at its first record.
  m_reveal = false;
  m_file = {};
  m_filePageIndex = 0;
  if (PageFileShown()) {
    m_livePageShown = false;
    // LoadPageFile overwrites the address fields with the file's own channel and page, so the
    // number field shows them.
    LoadPageFile();
    RenderPage();
    InvalidateRect(Hwnd(), nullptr, FALSE);
  } else {
    // The message is sent with lParam 0, so OnChangeChannel switches the station synchronously
    // before the fetch and does not show a page itself.
    if (m_address.Channel != m_currentStation)
      SendMessageW(Hwnd(), TtMessages::Get().ChangeChannel, static_cast<WPARAM>(m_address.Channel), 0);
    BYTE subPage = m_address.SubPage;
    // subPage is in/out: the server may answer with a different subpage than asked, and that one
    // becomes the shown address.
    if (!m_connection.Succeeded(server->GetTeletextPage(m_address.Channel, m_address.Magazine, m_address.Page,
                                                        &subPage, AsServerPage(*m_page), revBias))) {
      // Page not available: the rolling header of the magazine is advised and shown while waiting.
      // The image is dropped, so PaintFrame takes its header path.
      m_connection.AdviseHeader(m_address.Channel, m_address.Magazine);
      m_livePageShown = false;
      m_image.Drop();
      m_flashes.Clear();
      ForgetLinks();
      FetchHeaderRow(m_headerRow);
    } else {
      m_address.SubPage = subPage;
      m_flashes.Clear();
      ForgetLinks();
      // History grows only when a page was actually shown, recording the step from the previous
      // address.
      if (addToHistory) m_history.Add(previous, m_address);
      m_livePageShown = true;
      TakeHeaderFlags();
      RenderPage();
    }
    InvalidateRect(Hwnd(), nullptr, FALSE);
    // The page is advised in both outcomes, so its arrival or change is notified later.
    m_connection.AdvisePage(m_address);
  }
  // The parent and the subpage bar are updated whichever branch ran.
  NotifyParent();
  UpdateSubPageBar();
}

void CPageWindow::MoveInHistory(long offset) {
  // addToHistory is false: moving within history must not add entries.
  if (const std::optional<PageAddress> entry = m_history.Move(offset)) ShowPage(*entry, 0, false);
}

void CPageWindow::ActivateFastText(size_t index) { m_links.ActivateFastText(m_linkWindow, index); }

void CPageWindow::TakeHeaderFlags() {
  // Header controls C5 and C6 set the newsflash and subtitle flags. OnServiceDataChanged uses them
  // to leave the page's clock alone.
  m_newsflash = HeaderHasControl(m_page->Header, Control::C5);
  m_subtitle = HeaderHasControl(m_page->Header, Control::C6);
}

void CPageWindow::FetchHeaderRow(std::array<uint8_t, kPacketSize>& row) {
  ITeletextServer* server = m_connection.Server();
  // A failed or impossible fetch clears the row, and painting then skips an empty header.
  if (!server || !m_connection.Succeeded(server->GetHeaderRow(m_address.Channel, m_address.Magazine, row.data())))
    ClearHeaderRow(row.data());
}

void CPageWindow::ForgetLinks() {
  m_links.Clear();
  // -1 is the "no link under the mouse" value checked by OnSetCursor and OnPageChanged.
  m_linkUnderMouse = -1;
}

void CPageWindow::RenderPage() {
  // The flash timer stops first so that no hide fires against the old image. It restarts only
  // after a successful render.
  KillTimer(Hwnd(), kFlashTimer);
  // The posted mouse move below finds the link under the mouse again.
  ForgetLinks();
  if (!m_livePageShown && !PageFileShown()) {
    m_image.Drop();
    return;
  }
  const SIZE size = ImageSize();
  // A file's pages carry no FastText rows: their links are not drawn.
  PageLinkSink* links = m_livePageShown ? &m_links : nullptr;
  // A failed render returns here, with the flash timer off and no mouse move posted.
  if (!m_image.Render(ShownRecord(), size.cx, size.cy, m_settings.fontName, m_reveal, m_flashes, links)) return;
  // The link under the mouse is found again from the new render.
  POINT cursor{};
  // The move goes to the unchanged point. OnMouseMove treats that as no real movement, so it only
  // refreshes the hovered link.
  if (GetCursorPos(&cursor) && ScreenToClient(Hwnd(), &cursor))
    PostMessageW(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
  // Flash cells were found in image coordinates; the margin offset lets Hide and Show work in
  // client coordinates.
  m_flashes.SetOffset(kMargin, kMargin);
  SetTimer(Hwnd(), kFlashTimer, kFlashPeriod, nullptr);
}

const PageRecord& CPageWindow::ShownRecord() const {
  // A file without records shows *m_page, which LoadPageFile cleared to an empty page.
  if (!PageFileShown() || m_file.Pages.empty()) return *m_page;
  return m_file.Pages[m_filePageIndex];
}

// ---- page files ----

void CPageWindow::LoadPageFile() {
  // What a file without pages shows: an empty black page.
  ClearPageRecord(*m_page);
  // The address holds the file name as UTF-8, and it is widened for the file system.
  const std::wstring path = Widen(m_address.FileName, CP_UTF8);
  // A read error is posted, not shown, since this can run while the frame is still being made.
  // m_fileUsed is told only of a file that loaded.
  if (!display::LoadPageFile(path, m_file, m_pageFileError))
    PostMessageW(Hwnd(), kPageFileErrorMessage, 0, 0);
  else if (m_fileUsed)
    m_fileUsed(path);
  m_address.Channel = m_file.Channel;
  m_address.Magazine = m_file.Magazine;
  m_address.Page = m_file.Page;
  m_address.SubPage = m_file.SubPage;
}

void CPageWindow::StepPageFile(UINT request, int position) {
  // Nothing to step through in an empty file. Unknown requests below return without rendering
  // again.
  if (m_file.Pages.empty()) return;
  const size_t last = m_file.Pages.size() - 1;
  switch (request) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (m_filePageIndex > 0) --m_filePageIndex;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      if (m_filePageIndex < last) ++m_filePageIndex;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // Thumb positions are clamped to the record range: with 5 records, 9 gives 4 and -3 gives 0.
      m_filePageIndex = std::min(static_cast<size_t>(std::max(position, 0)), last);
      break;
    case SB_TOP:
      m_filePageIndex = 0;
      break;
    case SB_BOTTOM:
      m_filePageIndex = last;
      break;
    default:
      return;
  }
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::SavePageFile(const std::wstring& path) {
  ITeletextServer* server = m_connection.Server();
  // Only a live broadcast page is saved; a shown page file has no server pages to fetch.
  if (!server || PageFileShown()) return;
  ui::CWaitCursor wait;
  // Every subpage is fetched once and the count written is the number
  // fetched, so a subpage that goes away meanwhile cannot leave a file
  // announcing more records than it holds.
  PageFile file{static_cast<uint8_t>(m_address.Channel), m_address.Magazine, m_address.Page, m_address.SubPage, {}};
  for (uint8_t i = 0; i < m_numSubPages; ++i) {
    PageRecord record;
    BYTE subPage = i;
    if (m_connection.Succeeded(server->GetTeletextPage(m_address.Channel, m_address.Magazine, m_address.Page,
                                                       &subPage, AsServerPage(record), kPreferLatest)))
      file.Pages.push_back(record);
  }
  // If no subpage could be fetched, no file is written and the user is told.
  if (file.Pages.empty()) {
    const std::wstring text = ui::LoadResourceString(IDS_NO_PAGES_TO_SAVE);
    const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
    MessageBoxW(Hwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring error;
  // StorePageFile fills `error` with the text to show; m_fileUsed is told only of a file that was
  // written.
  if (!StorePageFile(path, file, error))
    ReportError(error);
  else if (m_fileUsed)
    m_fileUsed(path);
}

void CPageWindow::SaveAs() {
  if (const std::optional<std::wstring> path = AskForPageFile(Hwnd(), PageFileDialog::Save)) SavePageFile(*path);
}

void CPageWindow::Open() {
  if (const std::optional<std::wstring> path = AskForPageFile(Hwnd(), PageFileDialog::Open)) OpenPageFile(*path);
}

void CPageWindow::Print() {
  // Printing needs a live page and an installed printer, matching the command's enabled state.
  if (!m_livePageShown || !PrinterInstalled()) return;
  CPrintDialog dialog;
  if (dialog.DoModal(GetParent(Hwnd())) != IDOK) return;
  const PrintChoices& choices = dialog.Choices();
  // A printer whose device context cannot be made prints nothing.
  const com::CCreatedDc printer(dialog.CreatePrinterDC());
  if (!printer) return;
  PrintPage(printer.Get(), choices.Monochrome(), choices.AllSubPages(), choices.fit, choices.rows, choices.columns);
}

void CPageWindow::PrintPage(HDC printer, bool monochrome, bool allSubPages, bool fit, int rows, int columns) {
  ITeletextServer* server = m_connection.Server();
  if (!server) return;
  ui::CWaitCursor wait;
  PagePrintJob job;
  job.fontName = m_settings.fontName;
  job.monochrome = monochrome;
  // Fitting on one sheet only applies when all subpages are printed.
  job.fitOnOneSheet = allSubPages && fit;
  job.grid = {rows, columns};
  if (allSubPages) {
    for (uint8_t i = 0; i < m_numSubPages; ++i) job.subPages.push_back(i);
  } else if (m_address.SubPage < m_numSubPages) {
    job.subPages.push_back(m_address.SubPage);
  }
  // The source reads this copy, so every subpage comes from the page the job started on.
  const PageAddress address = m_address;
  PrintPages(printer, job, [&](uint8_t index, PageRecord& record) {
    BYTE subPage = index;
    return m_connection.Succeeded(server->GetTeletextPage(address.Channel, address.Magazine, address.Page, &subPage,
                                                          AsServerPage(record), kPreferLatest));
  });
}

void CPageWindow::OpenPageFile(const std::wstring& path) {
  // A file address has no channel or page parts, only the name; the real parts come from the file
  // when it loads.
  const PageAddress file{kCurrentStation, kNoPart, kNoPart, kNoPart, Narrow(path, CP_UTF8)};
  // History is added here because ShowPage is told not to.
  m_history.Add(m_address, file);
  ShowPage(file, 0, false);
}

void CPageWindow::ReportError(const std::wstring& text) const {
  const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
  MessageBoxW(Hwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CPageWindow::RefreshPage() {
  ITeletextServer* server = m_connection.Server();
  BYTE subPage = m_address.SubPage;
  // A failed fetch leaves the shown page, image and history as they were.
  if (!server || !m_connection.Succeeded(server->GetTeletextPage(m_address.Channel, m_address.Magazine,
                                                                 m_address.Page, &subPage, AsServerPage(*m_page),
                                                                 kPreferLatest)))
    return;
  m_livePageShown = true;
  TakeHeaderFlags();
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  // Paints at once instead of waiting for the next WM_PAINT.
  UpdateWindow(Hwnd());
  NotifyParent();
}

void CPageWindow::NotifyParent() const {
  if (HWND parent = GetParent(Hwnd())) SendMessageW(parent, ViewerMessages::Get().WindowChanged, 0, 0);
}

void CPageWindow::UpdateSubPageBar() {
  ITeletextServer* server = m_connection.Server();
  BYTE count = 0;
  if (PageFileShown() || !server ||
      !m_connection.Succeeded(server->GetNumSubPages(m_address.Channel, m_address.Magazine, m_address.Page, &count)))
    count = 0;
  m_numSubPages = count;
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE);
  // The scroll bar shows only when subpages are stepped by hand and the window is not full screen.
  const bool scrollBar = !m_settings.autoSubPages && !m_fullScreen;
  const LONG_PTR wanted = scrollBar ? style | WS_VSCROLL : style & ~static_cast<LONG_PTR>(WS_VSCROLL);
  // A hidden bar gets an empty range so that no stale position remains.
  if (!scrollBar) SetScrollRange(Hwnd(), SB_VERT, 0, 0, FALSE);
  if (wanted != style) {
    SetWindowLongPtrW(Hwnd(), GWL_STYLE, wanted);
    // A style change only takes effect on the frame with SWP_FRAMECHANGED.
    SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  if (!scrollBar) return;
  const size_t steps = PageFileShown() ? m_file.Pages.size() : m_numSubPages;
  // Files step by record, broadcasts by subpage. With one step or fewer, the bar is disabled but
  // keeps a range of 0-1 so it stays visible.
  if (steps > 1) {
    EnableScrollBar(Hwnd(), SB_VERT, ESB_ENABLE_BOTH);
    SetScrollRange(Hwnd(), SB_VERT, 0, static_cast<int>(steps - 1), FALSE);
  } else {
    EnableScrollBar(Hwnd(), SB_VERT, ESB_DISABLE_BOTH);
    SetScrollRange(Hwnd(), SB_VERT, 0, 1, FALSE);
  }
  // The thumb shows the file record index or the shown subpage.
  SetScrollPos(Hwnd(), SB_VERT, PageFileShown() ? static_cast<int>(m_filePageIndex) : m_address.SubPage, TRUE);
}

void CPageWindow::SetFullScreen(bool on) {
  if (on == m_fullScreen) return;
  m_fullScreen = on;
  if (on) {
    RestartCursorTimer();
  } else {
    KillTimer(Hwnd(), kHideCursorTimer);
    ShowCursor(true);
  }
  // Showing the page again re-runs UpdateSubPageBar and rendering with the new full-screen state.
  ShowPage(m_address, 0, false);
  const LONG_PTR exStyle = GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE);
  SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE,
                    on ? exStyle & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE) : exStyle | WS_EX_CLIENTEDGE);
  SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  // Called again after the frame change so the bar matches the final window style.
  UpdateSubPageBar();
}

void CPageWindow::ShowCursor(bool show) {
  // The system counts calls: the flag keeps them balanced.
  if (show == !m_cursorHidden) return;
  ::ShowCursor(show ? TRUE : FALSE);
  // For example, two hides in a row only decrement the system's count once, so one show always
  // brings the cursor back.
  m_cursorHidden = !show;
}

void CPageWindow::RestartCursorTimer() {
  ShowCursor(true);
  SetTimer(Hwnd(), kHideCursorTimer, kHideCursorDelay, nullptr);
}

void CPageWindow::SendFullScreenRequest(bool enter) const {
  const ViewerMessages& viewer = ViewerMessages::Get();
  // The parent performs the switch; this window only asks for it.
  if (HWND parent = GetParent(Hwnd())) SendMessageW(parent, enter ? viewer.EnterFullScreen : viewer.CancelFullScreen, 0, 0);
}

// ---- commands ----

bool CPageWindow::HandleCommand(UINT id) {
  switch (id) {
    case CmdGoBack:
      MoveInHistory(-1);
      return true;
    case CmdGoForward:
      MoveInHistory(1);
      return true;
    case CmdGoHome:
      ShowPage(StartPageAddress(), 0, true);
      return true;
    case CmdRefresh:
      Refresh();
      return true;
    case CmdOpen:
      Open();
      return true;
    case CmdSaveAs:
      SaveAs();
      return true;
    case CmdPrint:
      Print();
      return true;
    case CmdFollowSubPages:
    case CmdStepSubPages:
      // Both commands share one handler: the id chooses following or stepping.
      SetAutoSubPages(id == CmdFollowSubPages);
      return true;
    case CmdGoIndex:
      // Nothing happens when the page has no index link.
      if (m_links.HasIndexLink()) ShowPage(m_links.GetIndexLink(), 0, true);
      return true;
    case CmdActivateLink:
      ActivateLink(m_menuLink);
      return true;
    case CmdToggleShowLinks:
      // The toggle needs a re-render because links are drawn over the page image.
      m_settings.showLinks = !m_settings.showLinks;
      RenderPage();
      InvalidateRect(Hwnd(), nullptr, FALSE);
      return true;
    case CmdToggleSyncOnStart:
      m_settings.syncOnStart = !m_settings.syncOnStart;
      return true;
    case CmdToggleLiveTime:
      m_settings.liveTime = !m_settings.liveTime;
      InvalidateRect(Hwnd(), nullptr, FALSE);
      return true;
    case CmdSyncClock:
      m_clockSync.Request();
      return true;
    case CmdSearch:
      OpenSearch();
      return true;
    case CmdToggleAlternateCharacterSet:
      // The setting's callback updates the global character-set flag, and ShowWithNewSettings then
      // redraws with it.
      m_settings.SetAlternateCharacterSet(!m_settings.AlternateCharacterSet());
      ShowWithNewSettings();
      return true;
    case CmdOptions:
      EditOptions();
      return true;
    case CmdSelectAll:
      SelectAll();
      return true;
    case CmdCopy:
      CopyCells();
      return true;
    case CmdNextPage:
    case CmdPreviousPage:
      GoToNextPage(id == CmdNextPage);
      return true;
    case CmdNextSubPage:
      ScrollSubPages(SB_LINEDOWN);
      return true;
    case CmdPreviousSubPage:
      ScrollSubPages(SB_LINEUP);
      return true;
    case CmdFirstSubPage:
      ScrollSubPages(SB_TOP);
      return true;
    case CmdLastSubPage:
      ScrollSubPages(SB_BOTTOM);
      return true;
    case CmdReveal:
      RevealPage();
      return true;
    case CmdChannels:
      return true;  // the submenu's own item does nothing
    case CmdHelp:
      OpenHelp();
      return true;
    case CmdVisitWebSite:
    case CmdVisitMakerSite:
      OpenMakerSite();
      return true;
    case CmdExitFullScreen:
      SendFullScreenRequest(false);
      return true;
    case CmdAddFavorite:
      AddFavorite();
      return true;
    case CmdOrganizeFavorites:
      OrganizeFavorites();
      return true;
    default:
      break;
  }
  // Channel commands have no case labels of their own; they are recognised by range.
  if (const std::optional<int16_t> channel = ChannelOfCommand(id)) {
    ChangeChannel(*channel);
    return true;
  }
  // The favourites menu's commands are the manager's.  Saving, printing and
  // opening files are not the window's own: they go on along the route.
  return m_favorites && m_favorites->HandleCommand(id);
}

// Returns nullopt for ids that neither this window nor the favourites manager knows.
std::optional<ui::CommandState> CPageWindow::QueryCommandState(UINT id) {
  switch (id) {
    case CmdGoBack:
      return ui::CommandState::Enable(m_history.CanGoBack());
    case CmdGoForward:
      return ui::CommandState::Enable(m_history.CanGoForward());
    case CmdGoHome:
    case CmdRefresh:
    case CmdOptions:
    case CmdActivateLink:
      return ui::CommandState::Enable(true);
    case CmdGoIndex:
      return ui::CommandState::Enable(m_links.HasIndexLink());
    case CmdFollowSubPages:
      return ui::CommandState::Check(m_settings.autoSubPages);
    case CmdStepSubPages:
      return ui::CommandState::Check(!m_settings.autoSubPages);
    case CmdToggleShowLinks:
      return ui::CommandState::Check(m_settings.showLinks);
    case CmdToggleSyncOnStart:
      return ui::CommandState::Check(m_settings.syncOnStart);
    case CmdToggleLiveTime:
      return ui::CommandState::Check(m_settings.liveTime);
    case CmdSyncClock:
      return ui::CommandState::Enable(m_clockSync.ServiceDataReceived());
    case CmdToggleAlternateCharacterSet:
      return ui::CommandState::Check(m_settings.AlternateCharacterSet());
    case CmdSaveAs:
    case CmdCopy:
    case CmdAddFavorite:
    case CmdSelectAll:
    case CmdNextSubPage:
    case CmdPreviousSubPage:
    case CmdFirstSubPage:
    case CmdLastSubPage:
      // These commands act on a broadcast page, so they are enabled only while one is shown.
      return ui::CommandState::Enable(m_livePageShown);
    case CmdPrint:
      return ui::CommandState::Enable(m_livePageShown && PrinterInstalled());
    case CmdSearch:
    case CmdOrganizeFavorites:
    case CmdOpen:
    case CmdHelp:
    case CmdVisitWebSite:
    case CmdVisitMakerSite:
    case CmdExitFullScreen:
      return ui::CommandState::Enable(true);
    case CmdNextPage:
    case CmdPreviousPage:
      // Stepping to the next or previous page number makes no sense for a page file.
      return ui::CommandState::Enable(m_address.FileName.empty());
    case CmdChannels:
      // The channel submenu is only useful with more than one station.
      return ui::CommandState::Enable(m_stationCount > 1);
    case CmdReveal:
      return ui::CommandState::Enable(!m_reveal);
    default:
      break;
  }
  if (const std::optional<int16_t> channel = ChannelOfCommand(id))
    return ui::CommandState::Check(*channel == m_currentStation);
  if (m_favorites) return m_favorites->QueryCommandState(id);
  return std::nullopt;
}

void CPageWindow::GoToNextPage(bool forward) {
  // Page changes clear the navigating flag, which OnPageChanged passes to DecideSubPageArrival;
  // subpage steps set it.
  m_userNavigating = false;
  ShowPage(forward ? NextPageAddress(m_address) : PreviousPageAddress(m_address), 0, true);
}

void CPageWindow::ScrollSubPages(UINT request) {
  m_userNavigating = true;
  OnVScroll(request, 0, nullptr);
}

void CPageWindow::ChangeChannel(int16_t channel) {
  // The new channel opens at magazine 1, page 0x00. The request is posted, so OnChangeChannel runs
  // from the queue and can call the server.
  const PageAddress page100{channel, 1, 0x00, 0, {}};
  PostMessageW(Hwnd(), TtMessages::Get().ChangeChannel, static_cast<WPARAM>(channel), PackPageAddress(page100));
}

void CPageWindow::RevealPage() {
  // Reveal lasts until the next ShowPage resets it. The command is disabled while it holds.
  m_reveal = true;
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::OpenHelp() const {
  const std::wstring path = ui::ProgramDirectory() + L"\\" + kHelpFileName;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    WinHelpW(GetParent(Hwnd()), path.c_str(), HELP_FINDER, 0);
    return;
  }
  // The help program would ask about a missing file while this window
  // waits for it: say so here, with the system's words for it.
  wchar_t* reason = nullptr;
  // The system allocates the message text. It is null if formatting fails, and then only the path
  // is shown; LocalFree accepts null.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr);
  const std::wstring text = path + L"\n\n" + (reason ? reason : L"");
  LocalFree(reason);
  const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
  MessageBoxW(GetParent(Hwnd()), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void CPageWindow::OpenMakerSite() const {
  ShellExecuteW(GetParent(Hwnd()), L"open", kMakerSite, nullptr, nullptr, SW_SHOWNORMAL);
}

void CPageWindow::AddFavorite() {
  if (!m_favorites) return;
  // The menu is rebuilt after each change so it lists what the manager now holds.
  m_favorites->AddFavorite(GetParent(Hwnd()), FavoriteAddress(m_address, m_currentStation));
  RebuildFavoritesMenu();
}

void CPageWindow::OrganizeFavorites() {
  if (!m_favorites) return;
  m_favorites->Organize(GetParent(Hwnd()));
  RebuildFavoritesMenu();
}

void CPageWindow::RebuildFavoritesMenu() {
  // The favourites submenu sits at a fixed position in the frame's menu. Without a menu or that
  // submenu, nothing is rebuilt.
  const HMENU favorites = GetSubMenu(GetMenu(GetParent(Hwnd())), kFavoritesMenuPosition);
  if (m_favorites && favorites) m_favorites->RebuildMenu(favorites, kFirstFavoritePosition);
}

void CPageWindow::OnMeasureItem(UINT, MEASUREITEMSTRUCT& item) {
  // Owner-drawn items the manager does not claim get default handling.
  if (!m_favorites || !m_favorites->OnMeasureItem(item)) Default();
}

void CPageWindow::OnDrawItem(UINT, const DRAWITEMSTRUCT& item) {
  if (!m_favorites || !m_favorites->OnDrawItem(item)) Default();
}

void CPageWindow::Refresh() {
  ITeletextServer* server = m_connection.Server();
  // With advising, only the server's cache for the station is cleared and nothing is fetched here.
  // Without advising, the page is shown again.
  if (m_connection.AdviseEnabled() && server)
    m_connection.Succeeded(server->ClearCache(m_currentStation));
  else
    ShowPage(m_address, 0, false);
}

void CPageWindow::SetAutoSubPages(bool on) {
  m_settings.autoSubPages = on;
  // Showing the page again lets UpdateSubPageBar show or hide the scroll bar for the new mode.
  ShowPage(m_address, 0, false);
}

void CPageWindow::SetFontName(const std::wstring& name) {
  m_settings.fontName = name;
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::EditOptions() {
  viewer::COptionsDialog dialog(m_settings.ForOptions());
  // Settings change only when the dialog ends with OK.
  if (dialog.DoModal(GetParent(Hwnd())) != IDOK) return;
  m_settings.ApplyOptions(dialog.Values());
  ShowWithNewSettings();
}

// Every command opens a dialog of its own; each goes with the frame.
void CPageWindow::OpenSearch() {
  if (ITeletextServer* server = m_connection.Server())
    CSearchDialog::Open(Hwnd(), server, m_connection.AdviseEnabled());
}

void CPageWindow::ShowWithNewSettings() {
  ui::CWaitCursor wait;
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  // Paints before the bar update, so the new rendering appears at once.
  UpdateWindow(Hwnd());
  UpdateSubPageBar();
}

// ---- notifications ----

LRESULT CPageWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsTtMessage(message) && InSendMessage()) {
    // Another thread or program waits in SendMessage: the server may not be
    // called now (Windows refuses the call, RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    // under Wine the server's callback into this thread then waits for ever
    // behind the call).  The message is handled again from the queue.
    PostMessageW(Hwnd(), message, wParam, lParam);
    return 0;
  }
  // Server notifications are handled first; the page-file error message next; all else goes to the
  // base window.
  if (HandleTtMessage(message, wParam, lParam)) return 0;
  if (message == kPageFileErrorMessage) {
    // The error text is taken and emptied in one step, so each report is shown once.
    ReportError(std::exchange(m_pageFileError, {}));
    return 0;
  }
  return CWnd::WndProc(message, wParam, lParam);
}

bool CPageWindow::IsTtMessage(UINT message) {
  // The notification ids are registered at run time, so they are compared as values rather than
  // switched on.
  const TtMessages& tt = TtMessages::Get();
  return message == tt.PageChanged || message == tt.HeaderChanged || message == tt.NumSubPagesChanged ||
         message == tt.GotoPage || message == tt.ChangeChannel || message == tt.ServiceDataChanged ||
         message == kStationReloadMessage || message == kServerLostMessage;
}

bool CPageWindow::HandleTtMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const TtMessages& tt = TtMessages::Get();
  if (message == tt.PageChanged)
    OnPageChanged(static_cast<uint8_t>(wParam));
  else if (message == tt.HeaderChanged)
    OnHeaderChanged();
  else if (message == tt.NumSubPagesChanged)
    UpdateSubPageBar();
  else if (message == tt.GotoPage)
    OnGotoPage(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
  else if (message == tt.ChangeChannel)
    OnChangeChannel(static_cast<int16_t>(wParam), static_cast<uint32_t>(lParam));
  else if (message == tt.ServiceDataChanged)
    OnServiceDataChanged();
  else if (message == kStationReloadMessage)
    OnStationReload();
  else if (message == kServerLostMessage)
    NotifyParent();  // the frame says so
  else
    return false;
  return true;
}

// Gathers what the user is doing and what is shown, and lets DecideSubPageArrival choose between
// ignoring the arrival, refreshing the shown subpage, or showing the one that arrived.
void CPageWindow::OnPageChanged(uint8_t subPage) {
  SubPageArrivalState state;
  state.selectionExists = m_selection.has_value();
  state.leftButtonDown = m_leftButtonDown;
  state.mouseOverLink = m_linkUnderMouse >= 0;
  state.keyboardLinkSelected = m_links.GetFocusIndex() >= 0;
  state.livePageShown = m_livePageShown;
  state.autoSubPages = m_settings.autoSubPages;
  state.fullScreen = m_fullScreen;
  state.userNavigating = m_userNavigating;
  state.shownSubPage = m_address.SubPage;
  switch (DecideSubPageArrival(state, subPage)) {
    case SubPageArrivalAction::Ignore:
      break;
    case SubPageArrivalAction::Refresh:
      RefreshPage();
      break;
    case SubPageArrivalAction::ShowArrived: {
      PageAddress arrived = m_address;
      arrived.SubPage = subPage;
      // The arrived subpage is shown without adding a history entry.
      ShowPage(arrived, 0, false);
      break;
    }
  }
}

void CPageWindow::OnHeaderChanged() {
  // The header matters only while waiting for a page; once a page is shown its own header is
  // drawn.
  if (m_livePageShown) return;
  FetchHeaderRow(m_headerRow);
  const SIZE size = ImageSize();
  // Only the top display row is redrawn: with a 500-pixel image and kDisplayRows of 25, that is
  // the top 20 pixels below the margin.
  RECT header{kMargin, kMargin, kMargin + size.cx, kMargin + size.cy / kDisplayRows};
  InvalidateRect(Hwnd(), &header, FALSE);
}

void CPageWindow::OnServiceDataChanged() {
  // Synchronisation runs on every service-data change, whether or not the clock is shown.
  SynchroniseClock();
  // The clock of a page that controls its own header stays as rendered.
  const bool ownHeader = m_newsflash || m_subtitle || HeaderHasControl(m_page->Header, Control::C7);
  if (!m_settings.liveTime || !m_livePageShown || ownHeader) return;
  FetchHeaderRow(m_headerRow);
  const RECT clock = ClockRect();
  InvalidateRect(Hwnd(), &clock, FALSE);
}

// A requested synchronisation takes the time of the station's packet 8/30
// as broadcast, without asking: only a packet that does not decode is
// passed over (the request then waits for the next one).
void CPageWindow::SynchroniseClock() {
  ITeletextServer* server = m_connection.Server();
  uint8_t row[kPacketSize] = {};
  const bool fetched = server && m_connection.Succeeded(server->GetServiceData(m_currentStation, 0, 30, 0, row));
  // A failed fetch passes null. Other windows are told only when OnServiceData reports that the
  // clock was set.
  if (!m_clockSync.OnServiceData(fetched ? &row : nullptr, *m_clockSetter)) return;
  constexpr UINT kTimeChangeTimeout = 5000;
  // SMTO_ABORTIFHUNG and a 5-second timeout keep a hung window from blocking this thread.
  SendMessageTimeoutW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0, SMTO_ABORTIFHUNG, kTimeChangeTimeout, nullptr);
}

void CPageWindow::OnGotoPage(uint32_t packedAddress, uint32_t packedSelection) {
  // A half-typed page number is dropped before jumping.
  m_entry.Clear();
  m_userNavigating = false;
  ShowPage(UnpackPageAddress(packedAddress), 0, true);
  // A packed selection, if present, highlights a run of cells on the shown page.
  if (const std::optional<PageSelection> run = UnpackSelection(packedSelection)) m_selection = RunSelection(*run);
  InvalidateRect(Hwnd(), nullptr, FALSE);
  UpdateWindow(Hwnd());
}

void CPageWindow::OnChangeChannel(int16_t station, uint32_t packedAddress) {
  ui::CWaitCursor wait;
  ITeletextServer* server = m_connection.Server();
  if (!server) return;
  // With advising, a station the server refuses stops everything. Without advising, the station is
  // only recorded.
  if (m_connection.AdviseEnabled() && !m_connection.Succeeded(server->SetStation(station))) return;
  m_currentStation = station;
  ReadStationName();
  short stations = 0;
  if (m_connection.Succeeded(server->GetNumStations(&stations))) m_stationCount = stations;
  // A packed address of 0 means "switch only", as used by ShowPage's synchronous send.
  if (packedAddress != 0) ShowPage(UnpackPageAddress(packedAddress), 0, true);
  if (m_connection.AdviseEnabled()) {
    // Service-data notifications move to the new station.
    m_connection.UnAdviseServiceData();
    m_connection.AdviseServiceData(m_currentStation);
  }
  SetFocus(Hwnd());
}

void CPageWindow::OnStationReload() {
  m_clockSync.OnStationReload();
  m_connection.UnAdvisePage();
  m_connection.UnAdviseHeader();
  // History is cleared because its addresses refer to the station as it was before the reload.
  m_history.Clear();
  if (m_address.FileName.empty())
    PostMessageW(Hwnd(), TtMessages::Get().GotoPage, PackPageAddress(StartPageAddress()), 0);
}

// ---- timers ----

void CPageWindow::OnTimer(UINT_PTR id) {
  // While a selection exists, no timer does anything: flashing and clock redraws wait.
  if (m_selection) return;
  switch (id) {
    case kFlashTimer:
      // kFlashTimer keeps repeating; each firing hides the cells and arms the one-shot that brings
      // them back 400 ms later.
      SetTimer(Hwnd(), kFlashOnTimer, kFlashOnDelay, nullptr);
      m_flashes.Hide(Hwnd(), nullptr);
      break;
    case kFlashOnTimer:
      KillTimer(Hwnd(), kFlashOnTimer);
      m_flashes.Show(Hwnd());
      break;
    case kPollTimer:
      // Polling only re-requests a page of which nothing has been received.
      if (NothingReceived(*m_page)) ShowPage(m_address, 0, false);
      break;
    case kHideCursorTimer:
      KillTimer(Hwnd(), kHideCursorTimer);
      MessageBeep(MB_OK);
      // One beep, then the cursor hides; the timer is one-shot until the mouse moves again.
      ShowCursor(false);
      break;
    case kLiveClockTimer:
      // The live clock redraws only its own rectangle, from a freshly fetched header row.
      if (m_settings.liveTime && m_livePageShown) {
        FetchHeaderRow(m_headerRow);
        const RECT clock = ClockRect();
        InvalidateRect(Hwnd(), &clock, FALSE);
      }
      break;
    default:
      Default();
  }
}

// ---- subpages by scroll bar and wheel ----

void CPageWindow::OnVScroll(UINT request, int position, HWND) {
  if (PageFileShown()) {
    // In a page file the bar steps through records, not subpages.
    StepPageFile(request, position);
    UpdateSubPageBar();
    return;
  }
  // With no live page and no known subpages there is nothing to step to.
  if (!m_livePageShown && m_numSubPages == 0) return;
  PageAddress target = m_address;
  long revBias = 0;
  // last is 0 when the count is unknown, so the steps below cannot move past subpage 0.
  const uint8_t last = m_numSubPages > 0 ? static_cast<uint8_t>(m_numSubPages - 1) : 0;
  switch (request) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (m_address.SubPage == 0) return;
      target.SubPage = static_cast<uint8_t>(m_address.SubPage - 1);
      // Stepping back passes revBias 1. For example, from subpage 3 a line up asks for 2; at
      // subpage 0 nothing happens.
      revBias = 1;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      // At the last subpage a step down does nothing: with 5 subpages, 4 stays.
      if (m_address.SubPage >= last) return;
      target.SubPage = static_cast<uint8_t>(m_address.SubPage + 1);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The thumb is clamped: position 7 with 5 subpages gives 4.
      target.SubPage = static_cast<uint8_t>(std::clamp(position, 0, int{last}));
      break;
    case SB_TOP:
      target.SubPage = 0;
      break;
    case SB_BOTTOM:
      target.SubPage = last;
      break;
    default:
      // Other requests keep the target, and the current subpage is shown again.
      break;
  }
  ShowPage(target, revBias, true);
  UpdateSubPageBar();
}

void CPageWindow::OnMouseWheel(int delta, UINT, POINT) {
  m_userNavigating = true;
  // A positive delta (wheel away from the user) steps back one subpage, a negative one forward.
  OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
}

void CPageWindow::OnMouseMove(POINT point, UINT) {
  // A render asks where the mouse is with a move to the same point: only
  // a real movement brings the cursor back.
  const bool moved = point.x != m_mousePoint.x || point.y != m_mousePoint.y;
  m_mousePoint = point;
  // Only real movement restarts the full-screen cursor timer.
  if (m_fullScreen && moved) RestartCursorTimer();
  if (m_leftButtonDown) {
    ExtendSelection(point);
    return;
  }
  // Hover is tested in image coordinates, with the margin taken off.
  HoverLink(m_links.HitTest(point.x - kMargin, point.y - kMargin));
}

void CPageWindow::OnMouseLeave() { HoverLink(-1); }

void CPageWindow::OnLButtonDown(POINT point, UINT) {
  ShowCursor(true);
  SetFocus(Hwnd());
  // A press inside the selection may drag it out; elsewhere it starts anew.
  const RECT selected = SelectionClientRect();
  // A press inside the selection keeps it, so that a drag can carry it out.
  if (m_selection && !PtInRect(&selected, point)) ClearSelection();
  m_buttonDownPoint = point;
  m_leftButtonDown = true;
  m_selecting = false;
  // Capture keeps moves and the release coming while the mouse is outside the window.
  SetCapture(Hwnd());
}

void CPageWindow::OnLButtonUp(POINT point, UINT) {
  // A click is a press with no selection started since; a drag ends with nothing activated.
  const bool clicked = m_leftButtonDown && !m_selecting;
  m_leftButtonDown = false;
  m_selecting = false;
  if (GetCapture() == Hwnd()) ReleaseCapture();
  // A click, not a drag: the selection goes and the link under it follows.
  if (!clicked) return;
  ClearSelection();
  ActivateLink(m_links.HitTest(point.x - kMargin, point.y - kMargin));
}

void CPageWindow::OnCaptureChanged(HWND) {
  // Losing capture ends the press and any hover, so no stale state survives an interruption.
  m_leftButtonDown = false;
  m_selecting = false;
  HoverLink(-1);
}

void CPageWindow::OnLButtonDblClk(POINT, UINT) { SendFullScreenRequest(!m_fullScreen); }

void CPageWindow::OnRButtonDown(POINT, UINT) {
  ShowCursor(true);
  Default();
}

void CPageWindow::OnContextMenu(HWND, POINT point) {
  ShowCursor(true);
  if (point.x == -1 && point.y == -1) GetCursorPos(&point);  // from the keyboard
  HMENU resource = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
  if (!resource) return;
  HMENU popup = GetSubMenu(resource, 0);
  if (m_fullScreen) {
    const std::wstring exitText = ui::LoadResourceString(IDS_EXIT_FULL_SCREEN);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, CmdExitFullScreen, exitText.c_str());
  }
  AppendLinkMenuItems(popup);
  // The cursor stays while the menu is open.
  KillTimer(Hwnd(), kHideCursorTimer);
  // Commands go to the parent frame, which routes them; the menu stays open until a choice or a
  // dismissal.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, GetParent(Hwnd()), nullptr);
  // Destroying the loaded resource also destroys the popup taken from it.
  DestroyMenu(resource);
  // The cursor timer, stopped while the menu was open, starts again in full screen.
  if (m_fullScreen) RestartCursorTimer();
}

// ---- cell selection ----

void CPageWindow::SelectAll() {
  m_selection = WholePage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::ClearSelection() {
  if (!m_selection) return;
  m_selection.reset();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::BeginSelection(POINT point) {
  const SIZE image = ImageSize();
  // The anchor is the cell under the press point, not the point where the drag was noticed.
  m_selectionAnchor = CellAt(point.x - kMargin, point.y - kMargin, image.cx, image.cy);
  m_selection = SpanCells(m_selectionAnchor, m_selectionAnchor);
  m_selecting = true;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CPageWindow::ExtendSelection(POINT point) {
  if (!m_selecting) {
    // Movement within the system's drag rectangle is still a click.
    const bool beyondDrag = std::abs(point.x - m_buttonDownPoint.x) > GetSystemMetrics(SM_CXDRAG) ||
                            std::abs(point.y - m_buttonDownPoint.y) > GetSystemMetrics(SM_CYDRAG);
    if (!beyondDrag) return;
    // A press kept inside an existing selection becomes drag-and-drop instead of a new selection.
    if (m_selection) {
      DragSelection();
      return;
    }
    // New selections start only on a live page.
    if (!m_livePageShown) return;
    BeginSelection(m_buttonDownPoint);
  }
  const SIZE image = ImageSize();
  const Cell reached = ReachedCell(m_selectionAnchor, point.x - kMargin, point.y - kMargin, image.cx, image.cy);
  const CellSelection extended = SpanCells(m_selectionAnchor, reached);
  // An unchanged span causes no repaint.
  if (extended == m_selection) return;
  m_selection = extended;
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

// ---- cells leaving the window ----

// Through a link of the cells: a broadcast page's data carries the live
// link too.  A page file is no broadcast: its record on screen is rendered.
HRESULT CPageWindow::MakeCellData(CellRange range, ComPtr<IDataObject>& data) const {
  if (!m_linkContainer) return E_UNEXPECTED;
  ComPtr<CTeletextOleLink> link;
  link.Attach(m_linkContainer->MakeLink(m_address, range));
  if (!link) return E_OUTOFMEMORY;
  return PageFileShown() ? link->BuildDataSourceFrom(ShownRecord(), data.Receive())
                         : link->BuildDataSource(data.Receive());
}

void CPageWindow::CopyCells() {
  ComPtr<IDataObject> data;
  // With no selection, the whole page is copied.
  const CellRange range = m_selection ? SelectedCells(*m_selection) : kPageCells;
  if (FAILED(MakeCellData(range, data)) || FAILED(OleSetClipboard(data))) return;
  // The data object is kept so FlushCopiedCells can leave its contents on the clipboard.
  m_clipboardData = data;
}

// The clipboard only refers to the data object: what is still on it when
// the window goes is copied into the clipboard itself, so that it can be
// pasted after the viewer has ended.
void CPageWindow::FlushCopiedCells() {
  if (m_clipboardData && OleIsCurrentClipboard(m_clipboardData) == S_OK) OleFlushClipboard();
  m_clipboardData.Release();
}

// The drag runs its own message loop until the drop; the button is up
// then, so the window's press is over whatever the drop did.
void CPageWindow::DragSelection() {
  m_leftButtonDown = false;
  if (GetCapture() == Hwnd()) ReleaseCapture();
  ComPtr<IDataObject> data;
  ComPtr<IDropSource> dropSource;
  dropSource.Attach(CPageDropSource::Create());
  if (!m_selection || !dropSource || FAILED(MakeCellData(SelectedCells(*m_selection), data))) return;
  DWORD effect = DROPEFFECT_NONE;
  // DoDragDrop blocks until the drop; the effect it reports is not used.
  DoDragDrop(data, dropSource, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
}

RECT CPageWindow::SelectionClientRect() const {
  // No selection yields an empty rectangle, which PtInRect never hits.
  if (!m_selection) return {};
  const SIZE image = ImageSize();
  return ClientRectOf(SelectionRect(*m_selection, image.cx, image.cy), kMargin);
}

// ---- page-number entry ----

void CPageWindow::OnChar(wchar_t character, UINT) {
  // Tab moves the keyboard link focus, backwards with Shift held.
  if (character == L'\t') {
    m_userNavigating = true;
    MoveLinkFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return;
  }
  if (character == L'\r') {
    // Enter activates the link that has the keyboard focus.
    ActivateLink(m_links.GetFocusIndex());
    return;
  }
  if (character == kEscape) {
    if (m_fullScreen) SendFullScreenRequest(false);
    // Escape leaves full screen, then lets the entry logic re-check its state.
    TakeEntryStep();
    return;
  }
  if (character == L'd') return;
  // Characters the entry does not take get default handling.
  if (!m_entry.Type(character)) {
    Default();
    return;
  }
  TakeEntryStep();
}

void CPageWindow::TakeEntryStep() {
  // A complete page number is shown at once, and the entry is cleared.
  if (const std::optional<PageAddress> typed = m_entry.Address()) {
    m_entry.Clear();
    InvalidatePageNumberField();
    m_userNavigating = false;
    ShowPage(*typed, 0, true);
    return;
  }
  // The page holds still while a number is typed, and follows again once
  // the digits are taken back.
  if (m_connection.AdviseEnabled()) {
    // Page notifications stop while digits are typed. They come back once the entry is empty,
    // unless already advised or a file is shown.
    if (!m_entry.Empty())
      m_connection.UnAdvisePage();
    else if (!m_connection.PageAdvised() && m_address.FileName.empty())
      m_connection.AdvisePage(m_address);
  }
  InvalidatePageNumberField();
}

void CPageWindow::InvalidatePageNumberField() {
  const SIZE image = ImageSize();
  const RECT field = ClientRectOf(PageNumberFieldRect(image.cx, image.cy), kMargin);
  InvalidateRect(Hwnd(), &field, FALSE);
}

BOOL CPageWindow::OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage) {
  // Outside the client area, or with no link under the mouse, the base window chooses the cursor.
  if (hitTest != HTCLIENT || m_linkUnderMouse < 0) return CWnd::OnSetCursor(window, hitTest, mouseMessage);
  SetCursor(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDCUR_LINK)));
  return TRUE;
}

// ---- links ----

void CPageWindow::HoverLink(int index) {
  if (index == m_linkUnderMouse) return;
  // The old link loses its highlight and is redrawn before the new one gains it.
  m_links.SetHover(m_linkUnderMouse, false);
  m_links.InvalidateLink(m_linkWindow, m_linkUnderMouse, kMargin, kMargin);
  m_linkUnderMouse = index;
  m_links.SetHover(index, true);
  m_links.InvalidateLink(m_linkWindow, index, kMargin, kMargin);
  SetCursor(LoadCursorW(index < 0 ? nullptr : GetModuleHandleW(nullptr),
                        index < 0 ? IDC_ARROW : MAKEINTRESOURCEW(IDCUR_LINK)));
  if (index < 0) return;
  // Leave tracking is requested only over a link, so OnMouseLeave can clear the hover when the
  // pointer leaves the window.
  TRACKMOUSEEVENT leave{sizeof(leave), TME_LEAVE, Hwnd(), 0};
  TrackMouseEvent(&leave);
}

void CPageWindow::MoveLinkFocus(int step) {
  // From no focus (-1), a forward step asks for index 0.
  m_links.SetFocusIndex(m_linkWindow, kMargin, kMargin, m_links.GetFocusIndex() + step);
}

void CPageWindow::ActivateLink(int index) { m_links.Activate(m_linkWindow, index); }

void CPageWindow::AppendLinkMenuItems(HMENU menu) {
  // The link is remembered so that CmdActivateLink, arriving after the menu closes, acts on the
  // link under the mouse when it opened.
  m_menuLink = m_linkUnderMouse;
  const std::optional<LinkMenuEntry> entry = m_links.MenuEntry(m_menuLink);
  if (!entry) return;
  // A separator is added only when the menu already has items.
  if (GetMenuItemCount(menu) > 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  std::wstring text;
  switch (entry->verb) {
    case LinkMenuVerb::GoToPage:
      text = ui::FormatResourceString(IDS_LINK_GO_TO_PAGE, DisplayMagazine(entry->magazine), int{entry->page});
      break;
    case LinkMenuVerb::SendEmail:
      text = ui::FormatResourceString(IDS_LINK_EMAIL, entry->subject.c_str());
      break;
    case LinkMenuVerb::Visit:
      text = ui::FormatResourceString(IDS_LINK_VISIT, entry->subject.c_str());
      break;
    case LinkMenuVerb::Dial:
      text = ui::FormatResourceString(IDS_LINK_DIAL, entry->subject.c_str());
      break;
  }
  AppendMenuW(menu, MF_STRING, CmdActivateLink, text.c_str());
}

// ---- painting ----

SIZE CPageWindow::ImageSize() const {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // The image is the client area minus the margin on each side, never negative: with margin 4, a
  // client 100 wide gives 92, and one 6 wide gives 0.
  return {std::max<LONG>(client.right - 2 * kMargin, 0), std::max<LONG>(client.bottom - 2 * kMargin, 0)};
}

RECT CPageWindow::ClockRect() const {
  const SIZE size = ImageSize();
  return ClientRectOf(LiveClockRect(size.cx, size.cy), kMargin);
}

void CPageWindow::OnSize(UINT, int, int) {
  // The image is rendered at the new size, and the whole client is repainted.
  Default();
  RenderPage();
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

// Erasing is skipped because PaintFrame fills the whole client, which avoids flicker.
BOOL CPageWindow::OnEraseBackground(HDC) { return TRUE; }

void CPageWindow::OnPaint() {
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(Hwnd(), &paint);
  if (!screen) return;
  const RECT& update = paint.rcPaint;
  const int width = update.right - update.left;
  const int height = update.bottom - update.top;
  if (width > 0 && height > 0) {
    // One frame in a back buffer of the update rectangle, copied once, so
    // the page never shows half drawn.  Drawing is in client coordinates.
    com::CCreatedDc back(CreateCompatibleDC(screen));
    com::CBitmap buffer(CreateCompatibleBitmap(screen, width, height));
    if (back && buffer) {
      com::CSelection selection(back.Get(), buffer.Get());
      // The viewport offset moves the update rectangle's corner to the buffer's origin: with the
      // update at (50,30), client point (50,30) lands on buffer (0,0).
      SetViewportOrgEx(back.Get(), -update.left, -update.top, nullptr);
      PaintFrame(back.Get());
      SetViewportOrgEx(back.Get(), 0, 0, nullptr);
      BitBlt(screen, update.left, update.top, width, height, back.Get(), 0, 0, SRCCOPY);
    } else {
      // If the buffer cannot be made, the frame is drawn straight onto the screen.
      PaintFrame(screen);
    }
  }
  EndPaint(Hwnd(), &paint);
}

void CPageWindow::PaintFrame(HDC dc) const {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // The client is filled black first, which also fills the margins.
  com::FillSolidRect(dc, client, RGB(0, 0, 0));
  const SIZE size = ImageSize();
  const PageNumberField field = MakePageNumberField(m_address, m_entry.Digits(), m_connection.HeaderAdvised());
  if (!m_image.Empty()) {
    m_image.DrawPage(dc, kMargin, kMargin);
    // The page number field is drawn over the page's own, so typed digits show in place.
    CPageImage::DrawPageNumberField(dc, kMargin, kMargin, size.cx, size.cy, field, m_settings.fontName);
    if (m_settings.showLinks) {
      CGdiLinkPainter painter(dc);
      m_links.DrawAll(painter, kMargin, kMargin);
    }
    // The selection is inverted after the page and links, so both appear inverted; the live clock
    // is drawn after it and is never inverted.
    InvertSelection(dc);
    if (m_settings.liveTime && IsRowEmpty(m_headerRow.data()) == false)
      CPageImage::DrawLiveClock(dc, kMargin, kMargin, size.cx, size.cy, m_headerRow.data(), m_settings.fontName);
    return;
  }
  // With no image, the magazine's rolling header is shown while the page is awaited, if one was
  // received.
  if (m_connection.HeaderAdvised() && !IsRowEmpty(m_headerRow.data()))
    CPageImage::DrawRollingHeader(dc, kMargin, kMargin, size.cx, size.cy, m_headerRow.data(), m_settings.fontName);
  CPageImage::DrawPageNumberField(dc, kMargin, kMargin, size.cx, size.cy, field, m_settings.fontName);
}

void CPageWindow::InvertSelection(HDC dc) const {
  if (!m_selection) return;
  const RECT rect = SelectionClientRect();
  InvertRect(dc, &rect);
}

}  // namespace ttx::display

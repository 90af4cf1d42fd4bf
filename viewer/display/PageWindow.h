// CPageWindow: the one window that shows teletext, the pane of the frame.
//
// It connects to the teletext server when it is created (CServerConnection,
// whose sink posts the server's notifications to it), fetches pages with
// GetTeletextPage, renders the shown page into an off-screen image
// (CPageImage) and paints from it through a back buffer.  While the page is
// missing it shows the rolling header with a green page number and waits for
// the page's advise (or, without advising, polls).  The rules that need no
// window - history, subpage arrival, the page-number field, packing of
// message parameters, the links of a render - live in the viewer's portable
// core.  The window draws the link under the mouse or the keyboard focus,
// shows the link cursor over a link, and follows a link on a click, on
// Enter and through the Index and link commands.
//
// As a command target (after the frame) it takes the commands of page
// navigation (history, Home, next and previous page and subpage, channels),
// Select All, Reveal, help, saving, opening and printing, and the commands
// of its settings, the options dialog included.  The person drives it with typed page numbers, cell
// selection by dragging the mouse, a double click for full screen and the
// context menu; in full screen the cursor hides while the mouse rests.
//
// A page file is shown instead of a broadcast page when the address names
// one: its records step like subpages and nothing is asked of the server.
//
// While it runs, the window registers the OLE server class of live links
// and keeps the link container that applications bind their links through.
//
// Copy puts the selection's cells (the whole page without one) on the
// clipboard as text, rich text and a bitmap, and for a broadcast page as a
// live link (rendered into the clipboard when the window goes, so they
// outlive the viewer); pressing the button in a selection and moving drags
// the same out to another program.
//
// It owns the favourites manager: Add to Favorites and Organize Favorites
// run its dialogs and rebuild the frame's Favorites menu, whose commands and
// owner-drawn items the window passes on to it.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BroadcastClock.h"
#include "CellSelection.h"
#include "ComPtr.h"
#include "CommandTarget.h"
#include "FavoriteManager.h"
#include "GdiFlashList.h"
#include "LinkCollection.h"
#include "PageAddress.h"
#include "PageFile.h"
#include "PageHistory.h"
#include "PageImage.h"
#include "PageLinkWindow.h"
#include "PageNavigation.h"
#include "PageRecord.h"
#include "Profile.h"
#include "ServerConnection.h"
#include "SystemClockSetter.h"
#include "TeletextLinkClassObject.h"
#include "TeletextOleLinkContainer.h"
#include "ViewerSettings.h"
#include "Wnd.h"

namespace ttx::display {

class CPageWindow final : public ui::CWnd, public ui::ICommandTarget {
 public:
  static constexpr wchar_t kClassName[] = L"QorTtxPageWindow";
  static constexpr int kMargin = 5;  // pixels around the page grid, on every side

  // Loads the settings from `profile`, which MUST outlive the window.
  CPageWindow(const ui::CProfile& profile, const PageAddress& start);
  ~CPageWindow() override;

  // Creates the window as child `id` of `parent`.  Null when the server
  // cannot be created: the user has been told in a message box.
  HWND Create(HWND parent, UINT id);

  const PageAddress& Address() const { return m_address; }
  uint8_t NumSubPages() const { return m_numSubPages; }
  bool LivePageShown() const { return m_livePageShown; }
  bool PageFileShown() const { return !m_address.FileName.empty(); }
  const std::wstring& StationName() const { return m_stationName; }
  const PageHistory& History() const { return m_history; }
  // The selected cells, if any.
  const std::optional<CellSelection>& Selection() const { return m_selection; }
  // The links of the page on screen.
  const CLinkCollection& Links() const { return m_links; }
  const std::wstring& FontName() const { return m_settings.fontName; }
  // The teletext server's process ended while the window ran.
  bool ServerLost() const { return m_connection.Lost(); }

  // Asked by the frame when it enters or leaves full screen.
  void SetFullScreen(bool on);

  // Shows `address` (Channel -1 = the current station).  `revBias` chooses
  // between equally good subpages as GetTeletextPage does.
  void ShowPage(const PageAddress& address, long revBias, bool addToHistory);
  // Shows the history entry `offset` entries from the current one, clamped
  // to the list, without adding to the history.
  void MoveInHistory(long offset);
  // Goes to the page of FastText link `index`; nothing for a link that does
  // not exist or whose descriptor was empty.
  void ActivateFastText(size_t index);
  // Appends the items of the link under the mouse to the context menu
  // `menu` (after a separator when it has items) and remembers the link for
  // the link command; nothing when the mouse is over no link.
  void AppendLinkMenuItems(HMENU menu);
  // Prints the page on screen on `printer`: the subpage shown, or every
  // subpage (all on one sheet when `fit`, else rows x columns to a sheet),
  // monochrome or in the screen's colours.
  void PrintPage(HDC printer, bool monochrome, bool allSubPages, bool fit, int rows, int columns);
  // Shows the page file at `path`, added to the history.
  void OpenPageFile(const std::wstring& path);
  // Called with the path of every page file read or written, for the
  // recent-file list.
  void SetFileUsedHandler(std::function<void(const std::wstring&)> handler) { m_fileUsed = std::move(handler); }
  // Draws the page in the font family `name` from now on.
  void SetFontName(const std::wstring& name);
  // The broadcast clock is set through `setter` from now on, which MUST
  // outlive the window (tests give one that records; the window's own sets
  // the system clock).
  void SetClockSetter(IClockSetter& setter) { m_clockSetter = &setter; }
  // Lists the favourites in the frame's Favorites menu again (after the
  // frame made its menu anew).
  void RebuildFavoritesMenu();
  const shell::CFavoriteManager* Favorites() const { return m_favorites.get(); }

  bool HandleCommand(UINT id) override;
  std::optional<ui::CommandState> QueryCommandState(UINT id) override;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnCreate(const CREATESTRUCTW& create) override;
  void OnDestroy() override;
  void OnSize(UINT type, int width, int height) override;
  void OnPaint() override;
  BOOL OnEraseBackground(HDC dc) override;
  void OnTimer(UINT_PTR id) override;
  void OnVScroll(UINT request, int position, HWND scrollBar) override;
  void OnMouseWheel(int delta, UINT keys, POINT screenPoint) override;
  void OnMouseMove(POINT point, UINT keys) override;
  void OnMouseLeave() override;
  void OnLButtonDown(POINT point, UINT keys) override;
  void OnLButtonUp(POINT point, UINT keys) override;
  void OnLButtonDblClk(POINT point, UINT keys) override;
  void OnRButtonDown(POINT point, UINT keys) override;
  void OnCaptureChanged(HWND newCapture) override;
  void OnContextMenu(HWND window, POINT point) override;
  void OnChar(wchar_t character, UINT flags) override;
  BOOL OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage) override;
  void OnMeasureItem(UINT controlId, MEASUREITEMSTRUCT& item) override;
  void OnDrawItem(UINT controlId, const DRAWITEMSTRUCT& item) override;

 private:
  // Registered and private messages: the server's notifications and the
  // requests that call the server.
  static bool IsTtMessage(UINT message);
  bool HandleTtMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnPageChanged(uint8_t subPage);
  void OnHeaderChanged();
  void OnServiceDataChanged();
  void SynchroniseClock();
  void OnGotoPage(uint32_t packedAddress, uint32_t packedSelection);
  void OnChangeChannel(int16_t station, uint32_t packedAddress);
  void OnStationReload();

  void RenderPage();
  // The record on screen: the broadcast page, or the shown page of a file
  // (a cleared record for a file without pages: an empty black page).
  const PageRecord& ShownRecord() const;
  void LoadPageFile();
  void StepPageFile(UINT request, int position);
  // Saves every subpage of the page on screen; tells the user when none
  // can be fetched or the file cannot be written.
  void SavePageFile(const std::wstring& path);
  void SaveAs();
  // The print dialog, then the page printed on the printer chosen.
  void Print();
  void Open();
  void ReportError(const std::wstring& text) const;
  void RefreshPage();
  void Refresh();
  // After a setting that changes the picture: render, redraw and update the
  // subpage bar, under a wait cursor.
  void ShowWithNewSettings();
  void SetAutoSubPages(bool on);
  void EditOptions();
  void OpenSearch();
  void ForgetLinks();
  // Links: the one under the mouse, keyboard focus, activation.
  void HoverLink(int index);
  void MoveLinkFocus(int step);
  void ActivateLink(int index);
  void UpdateSubPageBar();
  void NotifyParent() const;
  void TakeHeaderFlags();
  void FetchHeaderRow(std::array<uint8_t, kPacketSize>& row);
  void ReadStationName();
  void CreateLinkContainer();
  void ShowCursor(bool show);
  // In full screen: the cursor shows and hides again after the mouse rests.
  void RestartCursorTimer();
  void SendFullScreenRequest(bool enter) const;

  // Navigation.
  void GoToNextPage(bool forward);
  void ScrollSubPages(UINT request);
  void ChangeChannel(int16_t channel);
  void RevealPage();
  void OpenHelp() const;
  void OpenMakerSite() const;
  void AddFavorite();
  void OrganizeFavorites();
  // After a typed digit, Backspace or Escape: three digits show their page.
  void TakeEntryStep();
  void InvalidatePageNumberField();

  // Selecting cells with the mouse.
  void SelectAll();
  void ClearSelection();
  void BeginSelection(POINT point);
  void ExtendSelection(POINT point);
  // The pixels of the selection in client coordinates; empty without one.
  RECT SelectionClientRect() const;

  // Cells leaving the window: the formats of `range` of the page on screen.
  HRESULT MakeCellData(CellRange range, ComPtr<IDataObject>& data) const;
  void CopyCells();
  void FlushCopiedCells();
  void DragSelection();

  // The page image's size: the client area less the margins.
  SIZE ImageSize() const;
  RECT ClockRect() const;
  void PaintFrame(HDC dc) const;
  void InvertSelection(HDC dc) const;

  const ui::CProfile& m_profile;
  viewer::CViewerSettings m_settings;
  PageAddress m_start;
  CServerConnection m_connection;
  CPageImage m_image;
  CFlashList m_flashes;
  CLinkCollection m_links;
  CPageLinkWindow m_linkWindow;
  int m_linkUnderMouse = -1;
  int m_menuLink = -1;  // the link under the mouse when the context menu opened

  bool m_livePageShown = false;
  PageAddress m_address;
  std::unique_ptr<PageRecord> m_page;
  PageFile m_file;
  size_t m_filePageIndex = 0;
  std::wstring m_pageFileError;  // to be shown once the window is up
  std::function<void(const std::wstring&)> m_fileUsed;
  bool m_subtitle = false;   // C6 of the shown page
  bool m_newsflash = false;  // C5 of the shown page
  bool m_userNavigating = false;
  bool m_reveal = false;
  PageHistory m_history;
  bool m_fullScreen = false;
  uint8_t m_numSubPages = 0;
  std::optional<CellSelection> m_selection;
  Cell m_selectionAnchor;
  bool m_leftButtonDown = false;
  bool m_selecting = false;     // the button went down and the mouse dragged a selection
  POINT m_buttonDownPoint{};
  POINT m_mousePoint{-1, -1};  // where the last mouse move was
  int16_t m_currentStation = 0;
  std::wstring m_stationName;
  ClockSynchronisation m_clockSync;
  CSystemClockSetter m_systemClock;
  IClockSetter* m_clockSetter = &m_systemClock;
  bool m_cursorHidden = false;
  PageNumberEntry m_entry;
  long m_stationCount = 0;
  // The latest header row of the page's magazine: the rolling header while
  // the page is missing, and the live clock.
  std::array<uint8_t, kPacketSize> m_headerRow{};
  CLinkClassRegistration m_linkClass;
  ComPtr<CTeletextOleLinkContainer> m_linkContainer;
  ComPtr<IDataObject> m_clipboardData;  // what Copy put on the clipboard last
  std::unique_ptr<shell::CFavoriteManager> m_favorites;  // made with the window
};

}  // namespace ttx::display

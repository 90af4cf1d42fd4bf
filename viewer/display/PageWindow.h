// CPageWindow: the one window that shows teletext, the pane of the frame.
//
// It connects to the teletext server when it is created (CServerConnection,
// whose sink posts the server's notifications to it), fetches pages with
// GetTeletextPage, renders the shown page into an off-screen image
// (CPageImage) and paints from it through a back buffer.  While the page is
// missing it shows the rolling header with a green page number and waits for
// the page's advise (or, without advising, polls).  The rules that need no
// window - history, subpage arrival, the page-number field, packing of
// message parameters - live in the viewer's portable core.
//
// Not here yet: page files, the OLE class object and link container, links,
// keyboard entry and mouse selection, favourites, clock synchronisation.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "GdiFlashList.h"
#include "PageAddress.h"
#include "PageHistory.h"
#include "PageImage.h"
#include "PageRecord.h"
#include "Profile.h"
#include "ServerConnection.h"
#include "ViewerSettings.h"
#include "Wnd.h"

namespace ttx::display {

class CPageWindow final : public ui::CWnd {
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
  const std::wstring& StationName() const { return m_stationName; }
  const PageHistory& History() const { return m_history; }

  // Asked by the frame when it enters or leaves full screen.
  void SetFullScreen(bool on);

  // Shows `address` (Channel -1 = the current station).  `revBias` chooses
  // between equally good subpages as GetTeletextPage does.
  void ShowPage(const PageAddress& address, long revBias, bool addToHistory);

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
  void OnLButtonDown(POINT point, UINT keys) override;
  void OnLButtonUp(POINT point, UINT keys) override;

 private:
  // Registered and private messages.
  bool HandleTtMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnPageChanged(uint8_t subPage);
  void OnHeaderChanged();
  void OnServiceDataChanged();
  void OnGotoPage(uint32_t packedAddress, uint32_t packedSelection);
  void OnChangeChannel(int16_t station, uint32_t packedAddress);
  void OnStationReload();

  void RenderPage();
  void RefreshPage();
  void UpdateSubPageBar();
  void NotifyParent() const;
  void TakeHeaderFlags();
  void FetchHeaderRow(std::array<uint8_t, kPacketSize>& row) const;
  void ReadStationName();
  void ShowCursor(bool show);

  // The page image's size: the client area less the margins.
  SIZE ImageSize() const;
  RECT ClockRect() const;
  void PaintFrame(HDC dc) const;
  void InvertSelection(HDC dc, SIZE image) const;

  const ui::CProfile& m_profile;
  viewer::CViewerSettings m_settings;
  PageAddress m_start;
  CServerConnection m_connection;
  CPageImage m_image;
  CFlashList m_flashes;

  bool m_livePageShown = false;
  PageAddress m_address;
  std::unique_ptr<PageRecord> m_page;
  bool m_subtitle = false;   // C6 of the shown page
  bool m_newsflash = false;  // C5 of the shown page
  bool m_userNavigating = false;
  bool m_reveal = false;
  PageHistory m_history;
  bool m_fullScreen = false;
  uint8_t m_numSubPages = 0;
  std::optional<PageSelection> m_selection;
  bool m_leftButtonDown = false;
  int16_t m_currentStation = 0;
  std::wstring m_stationName;
  bool m_clockSyncPending = false;
  bool m_serviceDataReceived = false;
  bool m_cursorHidden = false;
  std::string m_entryDigits;
  // The latest header row of the page's magazine: the rolling header while
  // the page is missing, and the live clock.
  std::array<uint8_t, kPacketSize> m_headerRow{};
};

}  // namespace ttx::display

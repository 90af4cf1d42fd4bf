// CSearchDialog: the modeless "Search" dialog (resource 31).  It searches
// the server's whole cache for keywords with StartTeletextSearch, lists the
// pages found as they are reported (decimal pages only), shows the search's
// progress, and sends the page window to a chosen hit with the found text
// selected.
//
// Each search command opens a new dialog, which owns itself: Close only
// hides it; it is destroyed with its owner, ends a search still running
// and deletes itself when its window is gone.  The server is held with a
// reference for the dialog's life.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ComPtr.h"
#include "Dialog.h"
#include "lumiserver.h"

namespace ttx::display {

class CSearchSink;

// The item data of a list row: the hit's page and the found text, as the
// page window's WM_TT_GOTOPAGE takes them.
struct SearchHit {
  uint32_t packedSelection = 0;
  uint32_t packedAddress = 0;
};

class CSearchDialog final : public ui::CDialog {
 public:
  // Opens a new dialog searching `server` for the page window `pageWindow`
  // (its owner, which gets the chosen hits); `reportProgress` is the page
  // window's advising.  Null when the dialog cannot be made.
  static CSearchDialog* Open(HWND pageWindow, ITeletextServer* server, bool reportProgress);

 protected:
  BOOL OnInit() override;
  bool OnCommand(UINT id, UINT code) override;
  bool OnButtonClicked(UINT id) override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(const ui::CDataExchange& exchange) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage() override;

 private:
  CSearchDialog(HWND pageWindow, ITeletextServer* server, bool reportProgress);
  ~CSearchDialog() override;

  void AddColumns();
  void UpdateFindButton();
  void UpdateGoToPageButton();
  void Find();
  void OnProgress(int progress, int total);
  void OnHit(uint32_t packedAddress, uint32_t packedSelection);
  void OnFinished();
  void EndSearch();
  void OnDestroy();
  // Sends the page window to the hit of row `row`; nothing for no row.
  void GoToHit(int row);
  int SelectedRow() const;
  LRESULT OnNotify(const NMHDR& header);
  void MeasureRow(MEASUREITEMSTRUCT& measure) const;
  void DrawRow(const DRAWITEMSTRUCT& draw) const;
  void DrawRowInto(HDC dc, const DRAWITEMSTRUCT& draw, const RECT& row) const;
  std::wstring ColumnText(const SearchHit& hit, int column) const;

  HWND m_pageWindow;
  CSearchSink* m_sink = nullptr;  // one reference
  bool m_matchCase = false;
  bool m_matchWholeWord = true;
  int m_wordsChoice = 0;  // 0 = all keywords, 1 = any
  std::wstring m_keywords;
  ComPtr<ITeletextServer> m_server;
  bool m_reportProgress;
  bool m_searchRunning = false;
  DWORD m_cookie = kNoSearch;
  std::vector<SearchHit> m_hits;  // row i's item data is index i

  static constexpr DWORD kNoSearch = 0xFFFFFFFF;
};

}  // namespace ttx::display

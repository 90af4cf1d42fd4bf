// The search dialog.
#include "SearchDialog.h"

#include <commctrl.h>
#include <oleauto.h>

#include <new>

#include "GdiHandles.h"
#include "PageAddress.h"
#include "ResourceString.h"
#include "SearchResults.h"
#include "SearchSink.h"
#include "TtMessages.h"
#include "ViewerIds.h"

namespace ttx::display {

namespace {

// The two columns are page and sub page, each given half of the list's client width.
constexpr int kColumns = 2;
constexpr int kTextInset = 2;  // pixels between a column's edge and its text

}  // namespace

CSearchDialog* CSearchDialog::Open(HWND pageWindow, ITeletextServer* server, bool reportProgress) {
  // The list view and progress bar classes are registered before the dialog template creates those
  // controls.
  INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  auto* dialog = new (std::nothrow) CSearchDialog(pageWindow, server, reportProgress);
  if (!dialog) return nullptr;
  // Made with the page window as parent, the dialog is owned by the frame
  // (a child cannot own a pop-up) and goes when the frame goes.
  if (!dialog->CreateModeless(pageWindow)) {
    // No window was made, so OnFinalMessage will never run; the object is freed here instead.
    delete dialog;
    return nullptr;
  }
  ShowWindow(dialog->Hwnd(), SW_SHOW);
  return dialog;
}

CSearchDialog::CSearchDialog(HWND pageWindow, ITeletextServer* server, bool reportProgress)
    : CDialog(IDD_SEARCH), m_pageWindow(pageWindow), m_server(server), m_reportProgress(reportProgress) {}

CSearchDialog::~CSearchDialog() {
  // Drops the dialog's own sink reference; the server may still hold one of its own.
  if (m_sink) m_sink->Release();
}

// Runs after the window's last message; apart from a failed Open, this is the only place the
// dialog frees itself.
void CSearchDialog::OnFinalMessage() { delete this; }

BOOL CSearchDialog::OnInit() {
  // Creation may fail; Find then refuses to start, because m_sink stays null.
  m_sink = CSearchSink::Create(Hwnd());
  m_wordsChoice = 0;
  UpdateData(ui::CDataExchange::Direction::kToControls);
  AddColumns();
  // The rows' height is asked for when the list gets its font, which came
  // before this object knew the dialog: give it again to be asked now.
  const HWND list = Item(IDC_SEARCH_RESULTS);
  SendMessageW(list, WM_SETFONT, SendMessageW(Hwnd(), WM_GETFONT, 0, 0), FALSE);
  UpdateFindButton();
  // Nothing is listed yet, so there is no hit to go to.
  EnableWindow(Item(IDC_SEARCH_GO_TO_PAGE), FALSE);
  return TRUE;
}

void CSearchDialog::DoDataExchange(const ui::CDataExchange& exchange) {
  exchange.Text(IDC_SEARCH_KEYWORDS, m_keywords);
  exchange.Radio(IDC_SEARCH_ALL, m_wordsChoice);
  exchange.Check(IDC_SEARCH_MATCH_CASE, m_matchCase);
  exchange.Check(IDC_SEARCH_WHOLE_WORD, m_matchWholeWord);
}

void CSearchDialog::AddColumns() {
  const HWND list = Item(IDC_SEARCH_RESULTS);
  RECT client{};
  GetClientRect(list, &client);
  const UINT titles[kColumns] = {IDS_COLUMN_PAGE, IDS_COLUMN_SUBPAGE};
  for (int column = 0; column < kColumns; ++column) {
    std::wstring title = ui::LoadResourceString(titles[column]);
    LVCOLUMNW format{};
    format.mask = LVCF_TEXT | LVCF_WIDTH;
    // Integer division: a list 301 pixels wide gets two columns of 150.
    format.cx = client.right / kColumns;
    format.pszText = title.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&format));
  }
}

// ---- buttons ----

bool CSearchDialog::OnCommand(UINT id, UINT code) {
  // Each edit of the keywords rechecks whether Find can be offered.
  if (id == IDC_SEARCH_KEYWORDS && code == EN_CHANGE) {
    UpdateFindButton();
    return true;
  }
  return CDialog::OnCommand(id, code);
}

bool CSearchDialog::OnButtonClicked(UINT id) {
  switch (id) {
    case IDC_SEARCH_FIND:
      Find();
      return true;
    case IDC_SEARCH_GO_TO_PAGE:
      GoToHit(SelectedRow());
      return true;
    default:
      return CDialog::OnButtonClicked(id);
  }
}

// Enter in the keywords gives the default button's command; without a
// default button enabled it comes as OK, which closes nothing here.
void CSearchDialog::OnOK() {}

// Close hides the dialog; it stays until its owner goes.
void CSearchDialog::OnCancel() { ShowWindow(Hwnd(), SW_HIDE); }

void CSearchDialog::UpdateFindButton() {
  const bool hasKeywords = GetWindowTextLengthW(Item(IDC_SEARCH_KEYWORDS)) > 0;
  // Find is offered only with text in the box and no search under way, so a dialog runs at most
  // one search at a time.
  EnableWindow(Item(IDC_SEARCH_FIND), hasKeywords && !m_searchRunning);
}

// LVM_GETNEXTITEM gives -1 when no row is selected, which disables the button.
void CSearchDialog::UpdateGoToPageButton() { EnableWindow(Item(IDC_SEARCH_GO_TO_PAGE), SelectedRow() >= 0); }

// ---- the search ----

void CSearchDialog::Find() {
  // Refuses a second search while one runs, and any search without a server or sink.
  if (m_searchRunning || !m_server || !m_sink) return;
  m_searchRunning = true;
  // The keywords and options are read from the controls only now, so the search uses what they
  // showed when Find was pressed.
  UpdateData(ui::CDataExchange::Direction::kFromControls);
  // The list and m_hits are cleared together, so rows and their item data indices start again at
  // 0.
  SendMessageW(Item(IDC_SEARCH_RESULTS), LVM_DELETEALLITEMS, 0, 0);
  m_hits.clear();
  UpdateGoToPageButton();

  // A length-counted allocation keeps the keywords exactly as typed; a null result is treated as
  // out of memory.
  BSTR phrase = SysAllocStringLen(m_keywords.data(), static_cast<UINT>(m_keywords.size()));
  IUnknown* sink = nullptr;
  // The sink is passed as its IUnknown; the reference QueryInterface adds is released right after
  // the call.
  HRESULT hr = phrase ? m_sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&sink)) : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    // Example: "any" (m_wordsChoice 1) passes 0 as the all-keywords flag and "all" passes 1; each
    // bool is passed as 0 or 1.
    hr = m_server->StartTeletextSearch(phrase, m_wordsChoice == 0 ? 1 : 0, m_matchCase ? 1 : 0,
                                       m_matchWholeWord ? 1 : 0, &m_cookie, sink, m_reportProgress ? 1 : 0);
    sink->Release();
  }
  SysFreeString(phrase);
  // A search that did not start sends no end: Find is offered again.
  if (FAILED(hr)) {
    m_searchRunning = false;
    m_cookie = kNoSearch;
  }
  // While the search runs, Find stays disabled.
  UpdateFindButton();
}

void CSearchDialog::OnProgress(int progress, int total) {
  const HWND bar = Item(IDC_SEARCH_PROGRESS);
  // The range is set again on each report, because the total comes with every one; MAKELPARAM
  // keeps only 16 bits of it.
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, total));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}

void CSearchDialog::OnHit(uint32_t packedAddress, uint32_t packedSelection) {
  const PageAddress address = UnpackPageAddress(packedAddress);
  // A page that IsListedSearchPage rejects gets neither a row nor an m_hits entry.
  if (!IsListedSearchPage(address.Page)) return;
  const HWND list = Item(IDC_SEARCH_RESULTS);
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  // The hit is stored first so that the new row, appended after the last one, can carry its index.
  m_hits.push_back({packedSelection, packedAddress});
  // The texts are those the row shows, for readers of the list.
  std::wstring page = ColumnText(m_hits.back(), 0);
  LVITEMW item{};
  item.mask = LVIF_PARAM | LVIF_TEXT;
  item.iItem = count;
  // This index into m_hits is what GoToHit and DrawRowInto read back.
  item.lParam = static_cast<LPARAM>(m_hits.size() - 1);
  item.pszText = page.data();
  const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) {
    // A row that could not be inserted takes its hit with it, which keeps row i's item data equal
    // to index i.
    m_hits.pop_back();
    return;
  }
  std::wstring subPage = ColumnText(m_hits.back(), 1);
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = subPage.data();
  // The sub page text goes to the row the list returned, not to count.
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

void CSearchDialog::OnFinished() {
  // The server is told to end the search with its cookie even when it reported the end itself.
  EndSearch();
  // The bar goes back to empty, and Find is offered again if keywords remain.
  SendMessageW(Item(IDC_SEARCH_PROGRESS), PBM_SETPOS, 0, 0);
  UpdateFindButton();
}

void CSearchDialog::EndSearch() {
  if (m_server) m_server->EndTeletextSearch(m_cookie);
  // Clearing the cookie and flag means OnDestroy will not end the same search a second time.
  m_cookie = kNoSearch;
  m_searchRunning = false;
}

void CSearchDialog::OnDestroy() {
  // The sink is disconnected first, so a call arriving after this posts nothing to the closing
  // window.
  if (m_sink) m_sink->Disconnect();
  // A search still running is ended with the server before the window goes.
  if (m_searchRunning) EndSearch();
  m_hits.clear();
}

// ---- choosing a hit ----

int CSearchDialog::SelectedRow() const {
  return static_cast<int>(SendMessageW(Item(IDC_SEARCH_RESULTS), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                       LVNI_SELECTED));
}

void CSearchDialog::GoToHit(int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Rejects no row, a row whose data cannot be read, or an index outside m_hits; a double click on
  // empty space, for example, gives row -1.
  if (row < 0 ||
      !SendMessageW(Item(IDC_SEARCH_RESULTS), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ||
      item.lParam < 0 || static_cast<size_t>(item.lParam) >= m_hits.size())
    return;
  const SearchHit& hit = m_hits[static_cast<size_t>(item.lParam)];
  // Posted, so the page window handles it on its own thread: wParam carries the packed address and
  // lParam the packed found text.
  PostMessageW(m_pageWindow, TtMessages::Get().GotoPage, hit.packedAddress, static_cast<LPARAM>(hit.packedSelection));
}

LRESULT CSearchDialog::OnNotify(const NMHDR& header) {
  if (header.idFrom != IDC_SEARCH_RESULTS) return 0;
  if (header.code == LVN_ITEMCHANGED) {
    UpdateGoToPageButton();
  } else if (header.code == NM_DBLCLK) {
    // A double click goes to the row under the pointer rather than the selected row.
    GoToHit(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
  }
  return 0;
}

// ---- messages ----

INT_PTR CSearchDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const TtMessages& tt = TtMessages::Get();
  if (message == tt.FindProgress) {
    OnProgress(static_cast<int>(wParam), static_cast<int>(lParam));
  } else if (message == tt.FindHit) {
    OnHit(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
  } else if (message == tt.FindFinished) {
    OnFinished();
  } else if (message == WM_NOTIFY) {
    // A dialog procedure returns a notification's result through DWLP_MSGRESULT; the TRUE returned
    // below marks the message as handled.
    SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, OnNotify(*reinterpret_cast<const NMHDR*>(lParam)));
  } else if (message == WM_MEASUREITEM) {
    MeasureRow(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  } else if (message == WM_DRAWITEM) {
    DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  } else if (message == WM_DESTROY) {
    OnDestroy();
    // FALSE leaves WM_DESTROY marked as not handled here.
    return FALSE;
  } else {
    return FALSE;
  }
  return TRUE;
}

// ---- drawing the rows ----

void CSearchDialog::MeasureRow(MEASUREITEMSTRUCT& measure) const {
  if (measure.CtlID != IDC_SEARCH_RESULTS) return;
  // The row height is one text line of the dialog's font: a tmHeight of 16 gives rows 16 pixels
  // high.
  com::CWindowDc dc(Hwnd());
  const com::CSelection font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(Hwnd(), WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  // If the metrics cannot be read, the height the list proposed stays.
  if (GetTextMetricsW(dc.Get(), &metrics)) measure.itemHeight = static_cast<UINT>(metrics.tmHeight);
}

std::wstring CSearchDialog::ColumnText(const SearchHit& hit, int column) const {
  const PageAddress address = UnpackPageAddress(hit.packedAddress);
  if (column == 0) return ui::FormatResourceString(IDS_RESULT_PAGE, DisplayMagazine(address.Magazine), int{address.Page});
  // Sub pages are stored from 0 and shown from 1, so a stored 0 shows as 1.
  return ui::FormatResourceString(IDS_RESULT_SUBPAGE, address.SubPage + 1);
}

// Each row is drawn into a memory DC and copied, so it never flickers.
void CSearchDialog::DrawRow(const DRAWITEMSTRUCT& draw) const {
  if (draw.CtlID != IDC_SEARCH_RESULTS) return;
  const RECT& row = draw.rcItem;
  const int width = row.right - row.left;
  const int height = row.bottom - row.top;
  // An empty rectangle draws nothing; no bitmap is made for it.
  if (width <= 0 || height <= 0) return;
  com::CCreatedDc memory(CreateCompatibleDC(draw.hDC));
  com::CBitmap bitmap(CreateCompatibleBitmap(draw.hDC, width, height));
  if (!memory || !bitmap) {
    // Without a memory DC or bitmap, the row is drawn straight onto the list, which may flicker
    // but still shows it.
    DrawRowInto(draw.hDC, draw, row);
    return;
  }
  {
    // The inner block ends the bitmap's selection before the memory DC and bitmap are destroyed.
    const com::CSelection selection(memory.Get(), bitmap.Get());
    // In the memory DC the row starts at 0,0; BitBlt then puts it at the row's place.
    DrawRowInto(memory.Get(), draw, {0, 0, width, height});
    BitBlt(draw.hDC, row.left, row.top, width, height, memory.Get(), 0, 0, SRCCOPY);
  }
}

void CSearchDialog::DrawRowInto(HDC dc, const DRAWITEMSTRUCT& draw, const RECT& row) const {
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  com::FillSolidRect(dc, row, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const size_t index = static_cast<size_t>(draw.itemData);
  // itemData is the row's lParam, the index into m_hits; an index outside m_hits draws only the
  // background and focus.
  if (index < m_hits.size()) {
    const com::CSelection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(Hwnd(), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const HWND list = Item(IDC_SEARCH_RESULTS);
    int left = row.left;
    for (int column = 0; column < kColumns; ++column) {
      const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
      // The text sits kTextInset pixels inside both edges: with widths 150 and 150, the second
      // column's text runs from left + 152 to left + 298.
      RECT text{left + kTextInset, row.top, left + width - kTextInset, row.bottom};
      const std::wstring value = ColumnText(m_hits[index], column);
      DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      left += width;
    }
  }
  // Focus is drawn last, over the background and text.
  if (draw.itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
}

}  // namespace ttx::display

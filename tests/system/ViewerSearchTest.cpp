// The real viewer's search dialog on the demo service, driven from outside
// as a person drives it: the keywords typed and Enter pressed, the hits
// listed with the search's progress (the hexadecimal engineering page left
// out), a hit chosen with Go to page and the page shown with the word
// selected; keywords of any length and content.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CellGeometry.h"
#include "HostProcess.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "SearchText.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

// A word of page 100 and where the search finds it there.
struct PageWord {
  std::wstring word;
  ttx::SearchHit hit;
};

class ViewerSearchTest : public ViewerTest {
 protected:
  // Opens the search dialog with the Search command.
  void OpenSearch() {
    Command(CmdSearch);
    ASSERT_TRUE(WaitFor([&] { return (m_dialog = FindProcessWindow(ViewerId(), L"#32770")) != nullptr; }, kLimit))
        << "no search dialog";
    EXPECT_EQ(WindowText(m_dialog), L"Search");
  }

  HWND Control(int id) const { return GetDlgItem(m_dialog, id); }
  bool ControlEnabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }

  // Types `text` into the keywords and presses Enter, as a person does.
  void TypeAndFind(const std::wstring& text) const {
    const HWND edit = Control(IDC_SEARCH_KEYWORDS);
    for (wchar_t character : text) PostMessageW(edit, WM_CHAR, character, 1);
    Settle();
    EXPECT_TRUE(ControlEnabled(IDC_SEARCH_FIND)) << "Find not offered with keywords";
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    Settle();
  }
  // Waits until the search has ended: Find is offered again.
  testing::AssertionResult WaitForSearchEnd() const {
    if (WaitFor([&] { return ControlEnabled(IDC_SEARCH_FIND); }, kLimit)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the search did not end";
  }

  int Rows() const { return static_cast<int>(SendMessageW(Control(IDC_SEARCH_RESULTS), LVM_GETITEMCOUNT, 0, 0)); }

  // The text of a row's column, read in the viewer's process.
  std::wstring RowText(int row, int column) const {
    constexpr size_t kChars = 32;
    const HWND list = Control(IDC_SEARCH_RESULTS);
    CRemoteBuffer remote(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (!remote.Valid()) return L"<no process>";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(remote.Address() + static_cast<LPARAM>(sizeof(LVITEMW)));
    item.cchTextMax = kChars;
    std::vector<BYTE> local(sizeof(LVITEMW) + kChars * sizeof(wchar_t), 0);
    memcpy(local.data(), &item, sizeof item);
    if (!remote.Write(local.data(), local.size())) return L"<not written>";
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), remote.Address());
    if (!remote.Read(local.data(), local.size())) return L"<not read>";
    std::wstring text(reinterpret_cast<const wchar_t*>(local.data() + sizeof(LVITEMW)), kChars);
    return text.substr(0, text.find(L'\0'));
  }

  // Selects row `row`, as a click on it does.
  void SelectRow(int row) const {
    const HWND list = Control(IDC_SEARCH_RESULTS);
    CRemoteBuffer remote(list, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ASSERT_TRUE(remote.Write(&item, sizeof item));
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), remote.Address());
  }

  // A word of five letters or more on rows 1-23 of page 100, found there
  // first by a whole-word search without case (the dialog's defaults), that
  // the page `alsoOn` has too.
  std::optional<PageWord> WordOfPage100(const ttx::PageRecord& alsoOn) {
    const std::optional<ttx::PageRecord> record = FetchPage(1, 0x00);
    if (!record) return std::nullopt;
    const ttx::SearchFlags flags{true, false, true, true};
    for (int row = 1; row <= 23; ++row) {
      const uint8_t* bytes = record->Display[row - 1];
      std::string word;
      for (int i = 2; i <= ttx::kPacketSize; ++i) {
        const char c = i < ttx::kPacketSize ? static_cast<char>(bytes[i] & 0x7F) : ' ';
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
          word += c;
          continue;
        }
        if (word.size() >= 5) {
          const ttx::CSearchText search(word, flags);
          const std::optional<ttx::SearchHit> hit = search.SearchPage(*record);
          if (hit && hit->position / ttx::kPacketSize == row && search.SearchPage(alsoOn))
            return PageWord{std::wstring(word.begin(), word.end()), *hit};
        }
        word.clear();
      }
    }
    return std::nullopt;
  }

  HWND m_dialog = nullptr;
};

TEST_F(ViewerSearchTest, FindListsTheHitsWithProgressAndGoToPageSelectsTheWord) {
  StartViewer();
  // The demo service's engineering page 1A5, a hexadecimal page, shares a
  // word with page 100: the search finds both and the dialog lists 100.
  WaitUntilReceived(1, 0xA5);
  const std::optional<ttx::PageRecord> engineering = FetchPage(1, 0xA5);
  ASSERT_TRUE(engineering) << "the server has no page 1A5";
  const std::optional<PageWord> word = WordOfPage100(*engineering);
  ASSERT_TRUE(word) << "pages 100 and 1A5 have no word in common to search for";
  const PixelImage plain = ClientPixels(Windows().page);
  GoTo(2, 0x00);

  ASSERT_NO_FATAL_FAILURE(OpenSearch());
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_FIND)) << "Find offered without keywords";
  EXPECT_FALSE(ControlEnabled(IDC_SEARCH_GO_TO_PAGE)) << "Go to page offered without a hit";
  TypeAndFind(word->word);
  ASSERT_TRUE(WaitForSearchEnd());

  // The search reported its progress against the stations' page numbers.
  const int total = static_cast<int>(SendMessageW(Control(IDC_SEARCH_PROGRESS), PBM_GETRANGE, FALSE, 0));
  EXPECT_GT(total, 0);
  EXPECT_EQ(total % 2048, 0) << "progress range " << total;
  EXPECT_EQ(SendMessageW(Control(IDC_SEARCH_PROGRESS), PBM_GETPOS, 0, 0), 0) << "progress not reset at the end";

  // Every row is a page a person can type, page 100 among them.
  const int rows = Rows();
  ASSERT_GT(rows, 0) << "no hit for " << testing::PrintToString(word->word);
  int page100 = -1;
  for (int row = 0; row < rows; ++row) {
    const std::wstring page = RowText(row, 0);
    SCOPED_TRACE(testing::Message() << "row " << row << ": " << testing::PrintToString(page));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_TRUE(page.find_first_not_of(L"0123456789") == std::wstring::npos) << "a hexadecimal page is listed";
    EXPECT_NE(page, L"1A5");
    EXPECT_FALSE(RowText(row, 1).empty());
    if (page == L"100") page100 = row;
  }
  ASSERT_GE(page100, 0) << "page 100 is not listed";
  EXPECT_EQ(RowText(page100, 1), L"1");

  SelectRow(page100);
  ASSERT_TRUE(WaitFor([&] { return ControlEnabled(IDC_SEARCH_GO_TO_PAGE); }, kLimit)) << "Go to page not offered";
  EXPECT_HRESULT_SUCCEEDED(SaveWindowScreenshot(m_dialog, "viewer-search-dialog"));
  PostMessageW(Control(IDC_SEARCH_GO_TO_PAGE), BM_CLICK, 0, 0);
  Settle();
  ASSERT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  // Close hides the dialog, which would cover the page.
  PostMessageW(Control(IDCANCEL), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(m_dialog); }, kLimit)) << "Close did not hide the dialog";
  EXPECT_TRUE(IsWindow(m_dialog)) << "Close destroyed the dialog";
  Settle();

  // The word's cells are inverted on the page; the cells after it are not.
  const PixelImage selected = ClientPixels(Windows().page);
  ASSERT_EQ(selected.width, plain.width);
  const SIZE image = PageImageSize();
  const std::optional<ttx::CellLayout> layout = ttx::LayOutCells(ttx::kPageCells, image.cx, image.cy);
  ASSERT_TRUE(layout);
  const int row = word->hit.position / ttx::kPacketSize;
  const int first = word->hit.position % ttx::kPacketSize;
  const int end = first + word->hit.length;
  int top = kPageMargin;
  for (int r = 0; r < row; ++r) top += layout->grid.rowHeights[static_cast<size_t>(r)];
  const int bottom = top + layout->grid.rowHeights[static_cast<size_t>(row)];
  const auto left = [&](int position) { return kPageMargin + layout->columnLefts[static_cast<size_t>(position)]; };
  const int right = left(end - 1) + layout->grid.columnWidths[static_cast<size_t>(end - 1)];
  int inverted = 0, cells = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left(first); x < right; ++x, ++cells) inverted += selected.At(x, y) == (plain.At(x, y) ^ 0xFFFFFFu);
  EXPECT_EQ(inverted, cells) << "pixels of " << testing::PrintToString(word->word) << " inverted, row " << row
                             << " bytes " << first << "-" << end - 1;
  if (end < ttx::kPacketSize) {
    int unchanged = 0, beside = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = right; x < right + (right - left(first)) && x < kPageMargin + image.cx; ++x, ++beside)
        unchanged += selected.At(x, y) == plain.At(x, y);
    EXPECT_EQ(unchanged, beside) << "pixels after the word unchanged";
  }
  EXPECT_EQ(SaveWindowScreenshot(Windows().frame, "viewer-search-hit"), S_OK);
}

TEST_F(ViewerSearchTest, KeywordsOfAnyLengthAndContentEndTheirSearchAndTheDialogStillFinds) {
  StartViewer();
  ASSERT_NO_FATAL_FAILURE(OpenSearch());
  // Long, and every kind of character: controls, punctuation, letters,
  // characters of no 8-bit code page, surrogate halves.
  std::wstring keywords;
  for (int i = 0; keywords.size() < 60000; ++i) keywords += static_cast<wchar_t>(1 + (i * 7919) % 0xFFFE);
  SendMessageW(Control(IDC_SEARCH_KEYWORDS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(keywords.c_str()));
  Settle();
  PostMessageW(Control(IDC_SEARCH_KEYWORDS), WM_KEYDOWN, VK_RETURN, 1);
  Settle();
  ASSERT_TRUE(WaitForSearchEnd());

  for (const std::wstring text : {L"!!! ,,, ... ---", L"Zyzzyva"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    SendMessageW(Control(IDC_SEARCH_KEYWORDS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    TypeAndFind(text);
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(Rows(), 0) << "a phrase without a word, or a word no page has as a whole word, found pages";
  }

  SendMessageW(Control(IDC_SEARCH_KEYWORDS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  TypeAndFind(L"Index");
  ASSERT_TRUE(WaitForSearchEnd());
  EXPECT_GT(Rows(), 0) << "the dialog no longer finds the prompt of every page";
  EXPECT_TRUE(CloseViewer());
}

}  // namespace
}  // namespace ttxtest

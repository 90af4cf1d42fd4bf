// The data object that carries cells out of the viewer, the drop source of
// a dragged selection, and the formats rendered into the data object:
// every medium handed out is the reader's own copy, the formats are listed
// in the order added, streams come back from their start; a drag drops when
// the button is let go and Escape cancels it; the text spells out
// fractions, the rich text reads back in a rich edit control with its face,
// the bitmap has the page's 4:3 proportions.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComPtr.h"
#include "HResultAssertions.h"
#include "PageDataFormats.h"
#include "PageDataSource.h"
#include "PageDropSource.h"
#include "RenderTestSupport.h"
#include "RichTextView.h"

namespace ttxtest {
namespace {

using ttx::display::CPageDataSource;

// The face handed to AddPageFormats: the rich text test reads it back from the control, and the
// bitmap test measures a 10-point character of it to work out the expected size.
constexpr wchar_t kFace[] = L"Courier New";

// No target device, the content aspect and lindex -1. The medium kinds come from the caller, and
// QueryGetData matches a request against them.
FORMATETC Format(CLIPFORMAT format, DWORD tymed) { return {format, nullptr, DVASPECT_CONTENT, -1, tymed}; }

// A moveable block sized exactly to the bytes, with no terminating zero, so "text" gives a 4-byte
// block. pUnkForRelease stays null, so ReleaseStgMedium frees the block itself. The caller owns
// the medium until Add or SetData takes it over.
STGMEDIUM GlobalMedium(const std::string& bytes) {
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  bytes.copy(static_cast<char*>(GlobalLock(medium.hGlobal)), bytes.size());
  GlobalUnlock(medium.hGlobal);
  return medium;
}

// Reads GlobalSize bytes, zeros included, so a block that GetDataHere filled only in part is
// compared whole.
std::string GlobalBytes(HGLOBAL block) {
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  std::string text(bytes, GlobalSize(block));
  GlobalUnlock(block);
  return text;
}

// The zero-terminated text at the start of a global block.
std::string GlobalString(HGLOBAL block) { return GlobalBytes(block).c_str(); }

// Holds the one reference that Create returns. The destructor expects Release to reach 0, so any
// reference a test leaves behind (an enumerator, say) fails that test.
class DataSource {
 public:
  DataSource() : m_source(CPageDataSource::Create()) {}
  ~DataSource() {
    if (m_source) {
      EXPECT_EQ(m_source->Release(), 0u) << "the test held the last reference";
    }
  }
  // A reference, because AddPageFormats takes the source by reference rather than through a
  // pointer.
  CPageDataSource& operator*() const { return *m_source; }
  CPageDataSource* operator->() const { return m_source; }

  // The formats the enumerator gives for DATADIR_GET, in its order. If EnumFormatEtc fails, the
  // failure is already reported and the list comes back empty.
  std::vector<CLIPFORMAT> Listed() const {
    std::vector<CLIPFORMAT> formats;
    ComPtr<IEnumFORMATETC> listing;
    EXPECT_HR(m_source->EnumFormatEtc(DATADIR_GET, listing.Receive()), S_OK);
    if (!listing) return formats;
    FORMATETC format;
    while (listing->Next(1, &format, nullptr) == S_OK) formats.push_back(format.cfFormat);
    return formats;
  }

 private:
  CPageDataSource* m_source;
};

// Add takes over the medium and marks it TYMED_NULL, so the test never releases held. Each GetData
// gives a fresh block with no pUnkForRelease, which the reader frees, and the held block stays for
// the next reader.
TEST(PageDataSourceTest, HandsOutCopiesOfWhatItHolds) {
  DataSource source;
  STGMEDIUM held = GlobalMedium("text");
  const HGLOBAL heldBlock = held.hGlobal;
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  ASSERT_HR(source->Add(text, held), S_OK);
  EXPECT_EQ(held.tymed, static_cast<DWORD>(TYMED_NULL)) << "the medium was taken over";

  STGMEDIUM got;
  ASSERT_HR(source->GetData(&text, &got), S_OK);
  EXPECT_EQ(got.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  EXPECT_NE(got.hGlobal, heldBlock);
  EXPECT_EQ(got.pUnkForRelease, nullptr);
  EXPECT_EQ(GlobalBytes(got.hGlobal), "text");
  ReleaseStgMedium(&got);
  ASSERT_HR(source->GetData(&text, &got), S_OK) << "still there for the next reader";
  ReleaseStgMedium(&got);
}

// A request is accepted if any of its medium kinds is held: HGLOBAL|ISTREAM passes. A matching
// format in a medium kind that isn't held gets DV_E_TYMED. A format that isn't held, or the icon
// aspect, gets DV_E_FORMATETC.
TEST(PageDataSourceTest, AnswersOnlyWhatItHolds) {
  DataSource source;
  STGMEDIUM held = GlobalMedium("text");
  ASSERT_HR(source->Add(Format(CF_TEXT, TYMED_HGLOBAL), held), S_OK);
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM);
  FORMATETC textInStream = Format(CF_TEXT, TYMED_ISTREAM);
  FORMATETC bitmap = Format(CF_BITMAP, TYMED_GDI);
  FORMATETC icon = Format(CF_TEXT, TYMED_HGLOBAL);
  icon.dwAspect = DVASPECT_ICON;
  EXPECT_HR(source->QueryGetData(&text), S_OK);
  EXPECT_HR(source->QueryGetData(&textInStream), DV_E_TYMED);
  EXPECT_HR(source->QueryGetData(&bitmap), DV_E_FORMATETC);
  EXPECT_HR(source->QueryGetData(&icon), DV_E_FORMATETC);

  STGMEDIUM got;
  // The 0xA5 fill makes a failed GetData that left the medium alone visible, since tymed would not
  // read as TYMED_NULL.
  std::memset(&got, 0xA5, sizeof got);
  EXPECT_HR(source->GetData(&bitmap, &got), DV_E_FORMATETC);
  EXPECT_EQ(got.tymed, static_cast<DWORD>(TYMED_NULL)) << "cleared on failure";
  ComPtr<IDropSource> notADropSource;
  EXPECT_HR(source->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(notADropSource.Receive())),
            E_NOINTERFACE);
  DWORD connection = 1;
  // The connection value is not checked, only the refusal.
  EXPECT_HR(source->DAdvise(&text, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
}

// The held 12 bytes fit only a block of at least 12 bytes. The 5-byte block is refused untouched.
// In the 16-byte block the first 12 bytes are overwritten and "cdef" is left, with no terminator
// added.
TEST(PageDataSourceTest, FillsTheReadersBlockWhenItIsLargeEnough) {
  DataSource source;
  STGMEDIUM held = GlobalMedium("twelve bytes");
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  ASSERT_HR(source->Add(text, held), S_OK);
  STGMEDIUM small = GlobalMedium("short");
  EXPECT_HR(source->GetDataHere(&text, &small), STG_E_MEDIUMFULL);
  EXPECT_EQ(GlobalBytes(small.hGlobal), "short") << "untouched";
  ReleaseStgMedium(&small);
  STGMEDIUM large = GlobalMedium("0123456789abcdef");
  EXPECT_HR(source->GetDataHere(&text, &large), S_OK);
  EXPECT_EQ(GlobalBytes(large.hGlobal), "twelve bytescdef");
  ReleaseStgMedium(&large);
}

// After Write the stream's seek pointer stands at 7. The reader must still get the data from byte
// 0, and the second pass shows the first reader's Read did not move the start for the next one.
TEST(PageDataSourceTest, StreamsComeBackFromTheirStart) {
  DataSource source;
  ComPtr<IStream> stream;
  // TRUE lets the stream free its memory when its last reference goes. Detach below hands this
  // reference into held, which Add takes over.
  ASSERT_HR(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), S_OK);
  ASSERT_HR(stream->Write("moniker", 7, nullptr), S_OK);
  const CLIPFORMAT linkSource = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Link Source"));
  FORMATETC format = Format(linkSource, TYMED_ISTREAM);
  STGMEDIUM held{};
  held.tymed = TYMED_ISTREAM;
  held.pstm = stream.Detach();
  ASSERT_HR(source->Add(format, held), S_OK);

  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(testing::Message() << "reader " << reader);
    STGMEDIUM got;
    ASSERT_HR(source->GetData(&format, &got), S_OK);
    ASSERT_EQ(got.tymed, static_cast<DWORD>(TYMED_ISTREAM));
    char bytes[16] = {};
    ULONG read = 0;
    EXPECT_HR(got.pstm->Read(bytes, sizeof bytes, &read), S_OK);
    EXPECT_EQ(std::string(bytes, read), "moniker");
    ReleaseStgMedium(&got);
  }
}

// SetData with FALSE leaves second with the caller, who releases it, while the source keeps a
// copy. Replacing CF_TEXT keeps its first place in the list rather than appending it. Empty then
// drops every format.
TEST(PageDataSourceTest, ListsFormatsInTheOrderAddedAndReplacesAFormat) {
  DataSource source;
  STGMEDIUM first = GlobalMedium("first");
  STGMEDIUM rich = GlobalMedium("{\\rtf1}");
  STGMEDIUM second = GlobalMedium("second");
  ASSERT_HR(source->Add(Format(CF_TEXT, TYMED_HGLOBAL), first), S_OK);
  ASSERT_HR(source->Add(Format(ttx::display::RichTextClipboardFormat(), TYMED_HGLOBAL), rich), S_OK);
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  ASSERT_HR(source->SetData(&text, &second, FALSE), S_OK) << "a copy is kept";
  ReleaseStgMedium(&second);

  EXPECT_EQ(source.Listed(), (std::vector<CLIPFORMAT>{CF_TEXT, ttx::display::RichTextClipboardFormat()}));
  STGMEDIUM got;
  ASSERT_HR(source->GetData(&text, &got), S_OK);
  EXPECT_EQ(GlobalBytes(got.hGlobal), "second");
  ReleaseStgMedium(&got);
  source->Empty();
  EXPECT_TRUE(source.Listed().empty());
}

// A file medium is refused with DV_E_TYMED. An HGLOBAL medium under a format that asks for ISTREAM
// is refused with DV_E_FORMATETC. Either way the medium is left with the caller and nothing is
// listed.
TEST(PageDataSourceTest, RefusesMediaItCannotCopy) {
  DataSource source;
  STGMEDIUM file{};
  file.tymed = TYMED_FILE;
  EXPECT_HR(source->Add(Format(CF_TEXT, TYMED_FILE), file), DV_E_TYMED);
  STGMEDIUM held = GlobalMedium("text");
  EXPECT_HR(source->Add(Format(CF_TEXT, TYMED_ISTREAM), held), DV_E_FORMATETC);
  EXPECT_EQ(held.tymed, static_cast<DWORD>(TYMED_HGLOBAL)) << "left to the caller";
  ReleaseStgMedium(&held);
  EXPECT_TRUE(source.Listed().empty());
}

// ---- The drop source of a dragged selection ----

struct DragStepCase {
  // Labels the instantiated case.
  const char* name;
  BOOL escapePressed;
  DWORD keyState;
  HRESULT want;
};

// Escape decides first and cancels even with no button down. Otherwise the drag goes on only while
// MK_LBUTTON is set: Control makes no difference, and the right button alone counts as letting go.
const DragStepCase kDragStepCases[] = {
    {"ButtonHeldGoesOn", FALSE, MK_LBUTTON, S_OK},
    {"ButtonHeldWithControlGoesOn", FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
    {"ButtonLetGoDrops", FALSE, 0, DRAGDROP_S_DROP},
    {"OtherButtonAloneDrops", FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
    {"EscapeCancels", TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
    {"EscapeWinsOverTheDrop", TRUE, 0, DRAGDROP_S_CANCEL},
};

class PageDropSourceTest : public testing::TestWithParam<DragStepCase> {};

// Create hands out one reference. Release returning 0 shows that neither call kept one.
TEST_P(PageDropSourceTest, AnswersTheDragStep) {
  const DragStepCase& c = GetParam();
  ttx::display::CPageDropSource* source = ttx::display::CPageDropSource::Create();
  ASSERT_NE(source, nullptr);
  EXPECT_HR(source->QueryContinueDrag(c.escapePressed, c.keyState), c.want);
  EXPECT_HR(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(source->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, PageDropSourceTest, testing::ValuesIn(kDragStepCases), CaseName());

// ---- The page's formats ----

ttx::PageRecord HalfPage() { return MakePage({.text = "QORTEL"}, {{1, " Gain 1\\ dB"}, {2, " SECOND"}}); }

// CF_TEXT is ANSI, so the expected bytes hold only under code page 1252. The range covers rows 1-2
// and bytes 3-41, which is 39 cells per row. Row 1 is 10 cells of text and 29 spaces, but the half
// cell is spelled ".50", so the line runs to 41 characters. Trailing spaces are kept and each row
// ends in CRLF.
TEST(PageDataFormatsTest, TextSpellsOutTheHalf) {
  ASSERT_EQ(GetACP(), 1252u) << "the Western code page";
  DataSource source;
  ASSERT_HR(AddPageFormats(*source, HalfPage(), {1, 3, 2, 41}, kFace, false), S_OK);
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM got;
  ASSERT_HR(source->GetData(&text, &got), S_OK);
  // GlobalString stops at the zero, since the block may be longer than the text.
  EXPECT_EQ(GlobalString(got.hGlobal), "Gain 1.50 dB" + std::string(29, ' ') + "\r\nSECOND" + std::string(33, ' ') + "\r\n");
  ReleaseStgMedium(&got);
  EXPECT_EQ(source.Listed(),
            (std::vector<CLIPFORMAT>{CF_TEXT, ttx::display::RichTextClipboardFormat(), CF_BITMAP}));
}

// The rich text is loaded into a real rich edit control. There the half is one character, so the
// first 12 characters are the 10 text cells and 2 spaces.
TEST(PageDataFormatsTest, RichTextReadsBackWithTheFace) {
  DataSource source;
  ASSERT_HR(AddPageFormats(*source, HalfPage(), {1, 3, 2, 41}, kFace, false), S_OK);
  FORMATETC format = Format(ttx::display::RichTextClipboardFormat(), TYMED_HGLOBAL);
  STGMEDIUM got;
  ASSERT_HR(source->GetData(&format, &got), S_OK);
  std::string rtf = GlobalString(got.hGlobal);
  ReleaseStgMedium(&got);
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;

  const CRichTextView view(rtf);
  ASSERT_NE(view.Window(), nullptr);
  EXPECT_EQ(view.Text().substr(0, 12), L"Gain 1\u00BD dB  ");
  EXPECT_EQ(view.Face(), kFace) << "one face for all of it";
}

struct BitmapCase {
  const char* name;
  ttx::CellRange range;
};

class PageBitmapFormatTest : public testing::TestWithParam<BitmapCase> {};

// Expected size: the face's character height h at screen resolution times 40/39 per column and
// 30/25 per row, rounded by MulDiv. With h = 16 the whole page is 640 by 480. Two full rows are
// 640 by MulDiv(480, 2, 25) = 38. One cell is MulDiv(640, 1, 39) = 16 by MulDiv(480, 1, 25) = 19.
TEST_P(PageBitmapFormatTest, HasTheSizeOfItsCells) {
  const ttx::CellRange range = GetParam().range;
  DataSource source;
  ASSERT_HR(AddPageFormats(*source, HalfPage(), range, kFace, false), S_OK);
  FORMATETC format = Format(CF_BITMAP, TYMED_GDI);
  STGMEDIUM got;
  ASSERT_HR(source->GetData(&format, &got), S_OK);
  ASSERT_EQ(got.tymed, static_cast<DWORD>(TYMED_GDI));
  BITMAP bitmap{};
  ASSERT_NE(GetObjectW(got.hBitmap, sizeof bitmap, &bitmap), 0);
  ReleaseStgMedium(&got);

  // The scale: a 10-point character of the face on the display.
  HDC screen = GetDC(nullptr);
  LOGFONTW font{};
  // A negative height asks for the character height rather than the cell height: -MulDiv(10, 96,
  // 72) = -13 at 96 dpi.
  font.lfHeight = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
  wcscpy(font.lfFaceName, kFace);
  HFONT handle = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(screen, handle);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  DeleteObject(handle);
  ReleaseDC(nullptr, screen);
  ASSERT_GT(metrics.tmHeight, 0);

  const int columns = range.LastColumn - range.FirstColumn + 1, rows = range.LastRow - range.FirstRow + 1;
  EXPECT_EQ(bitmap.bmWidth, MulDiv(metrics.tmHeight * 40, columns, 39));
  EXPECT_EQ(bitmap.bmHeight, MulDiv(metrics.tmHeight * 30, rows, 25));
  // Rounding spoils the ratio for partial ranges, so only a full 39 by 25 range is checked for
  // 4:3.
  if (columns == 39 && rows == 25) {
    EXPECT_EQ(bitmap.bmWidth * 3, bitmap.bmHeight * 4) << "a whole page is 4:3";
  }
}

const BitmapCase kBitmapCases[] = {
    {"WholePage", ttx::kPageCells},
    {"TwoRows", {1, 3, 2, 41}},
    {"OneCell", {5, 20, 5, 20}},
};

INSTANTIATE_TEST_SUITE_P(Ranges, PageBitmapFormatTest, testing::ValuesIn(kBitmapCases), CaseName());

// The range is refused with E_INVALIDARG, and not even the text format is added.
TEST(PageDataFormatsTest, InvalidRangeAddsNothing) {
  DataSource source;
  EXPECT_HR(AddPageFormats(*source, HalfPage(), {0, 3, 25, 41}, kFace, false), E_INVALIDARG);
  EXPECT_TRUE(source.Listed().empty());
}

}  // namespace
}  // namespace ttxtest

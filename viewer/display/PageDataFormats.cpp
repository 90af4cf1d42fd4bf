// The text, rich-text and bitmap formats of a rectangle of cells.
//
// Implementation notes: the rich text is written by a rich edit control
// (riched20) that is never shown: the text goes in, its whole contents get
// the face, and EM_STREAMOUT writes RTF into a stream on global memory
// whose block then becomes the format.  A control per call costs a window
// creation, which is nothing beside a copy's other work, and keeps no
// window alive between copies.
#include "PageDataFormats.h"

#include <richedit.h>

#include <cwchar>
#include <string_view>

#include "CellText.h"
#include "ComPtr.h"
#include "GdiHandles.h"
#include "PageBitmapRenderer.h"
#include "PageRendererBase.h"
#include "TextConversion.h"

namespace ttx::display {
namespace {

constexpr int kBitmapPointSize = 10;

FORMATETC GlobalFormat(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// `bytes` and a terminating zero in a new global block, added as `format`.
HRESULT AddGlobalText(CPageDataSource& source, CLIPFORMAT format, std::string_view bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  if (!block) return E_OUTOFMEMORY;
  if (auto* to = static_cast<char*>(GlobalLock(block))) {
    bytes.copy(to, bytes.size());
    to[bytes.size()] = '\0';
    GlobalUnlock(block);
  }
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  const HRESULT hr = source.Add(GlobalFormat(format), medium);
  if (FAILED(hr)) ReleaseStgMedium(&medium);
  return hr;
}

// A rich edit control that no one sees, destroyed with this object.
class CHiddenRichEdit {
 public:
  CHiddenRichEdit() {
    // The library stays loaded for the process: the class must outlive
    // every control made from it.
    static const HMODULE library = LoadLibraryW(L"riched20.dll");
    if (!library) return;
    m_window = CreateWindowExW(0, RICHEDIT_CLASSW, L"", WS_CHILD | ES_MULTILINE, 0, 0, 0, 0, GetDesktopWindow(),
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  CHiddenRichEdit(const CHiddenRichEdit&) = delete;
  CHiddenRichEdit& operator=(const CHiddenRichEdit&) = delete;
  ~CHiddenRichEdit() {
    if (m_window) DestroyWindow(m_window);
  }

  HWND Window() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

DWORD CALLBACK WriteToStream(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* written) {
  ULONG done = 0;
  const HRESULT hr = reinterpret_cast<IStream*>(cookie)->Write(bytes, static_cast<ULONG>(count), &done);
  *written = static_cast<LONG>(done);
  return SUCCEEDED(hr) ? 0 : 1;
}

// `text` in the face `fontName` as RTF, in a global block ended by a zero.
HRESULT WriteRichText(const std::wstring& text, const std::wstring& fontName, HGLOBAL& block) {
  block = nullptr;
  CHiddenRichEdit edit;
  if (!edit.Window()) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE);
  SendMessageW(edit.Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE;
  // A face longer than the field is cut, as every font API cuts it.
  fontName.copy(format.szFaceName, LF_FACESIZE - 1);
  SendMessageW(edit.Window(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));

  ComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, FALSE, stream.Receive());
  if (FAILED(hr)) return hr;
  HGLOBAL written = nullptr;
  hr = GetHGlobalFromStream(stream, &written);
  if (FAILED(hr)) return hr;  // without the block there is nothing to free
  EDITSTREAM out{reinterpret_cast<DWORD_PTR>(stream.Get()), 0, WriteToStream};
  SendMessageW(edit.Window(), EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&out));
  const char terminator = '\0';
  hr = out.dwError != 0 ? E_FAIL : stream->Write(&terminator, 1, nullptr);
  stream.Release();
  if (FAILED(hr)) {
    GlobalFree(written);
    return hr;
  }
  block = written;
  return S_OK;
}

HRESULT AddRichText(CPageDataSource& source, const std::wstring& text, const std::wstring& fontName) {
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  HRESULT hr = WriteRichText(text, fontName, medium.hGlobal);
  if (FAILED(hr)) return hr;
  hr = source.Add(GlobalFormat(RichTextClipboardFormat()), medium);
  if (FAILED(hr)) ReleaseStgMedium(&medium);
  return hr;
}

HRESULT AddBitmap(CPageDataSource& source, const PageRecord& page, CellRange range, const std::wstring& fontName,
                  bool reveal) {
  CPageBitmapRenderer renderer;
  renderer.FontName = fontName;
  renderer.Reveal = reveal;
  const SIZE size = PageBitmapSize(range, fontName);
  STGMEDIUM medium;
  HRESULT hr = renderer.RenderToBitmap(page, range, size.cx, size.cy, &medium);
  if (FAILED(hr)) return hr;
  hr = source.Add({CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI}, medium);
  if (FAILED(hr)) ReleaseStgMedium(&medium);
  return hr;
}

}  // namespace

CLIPFORMAT RichTextClipboardFormat() {
  static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Rich Text Format"));
  return format;
}

SIZE PageBitmapSize(CellRange range, const std::wstring& fontName) {
  const TEXTMETRICW metrics = com::ScreenFontMetrics(fontName, kBitmapPointSize);
  const int columns = range.LastColumn - range.FirstColumn + 1;
  const int rows = range.LastRow - range.FirstRow + 1;
  return {MulDiv(metrics.tmHeight * 40, columns, 39), MulDiv(metrics.tmHeight * 30, rows, 25)};
}

HRESULT AddPageFormats(CPageDataSource& source, const PageRecord& page, CellRange range,
                       const std::wstring& fontName, bool reveal) {
  RenderSettings settings;
  settings.reveal = reveal;
  settings.alternateCharacterSet = fAlternateCharacterSet;
  const std::u16string cells = CellRangeText(page, range, settings);
  if (cells.empty()) return E_INVALIDARG;
  const std::wstring text(cells.begin(), cells.end());

  HRESULT first = AddGlobalText(source, CF_TEXT, SpellOutFractions(Narrow(text, CP_ACP)));
  const HRESULT rich = AddRichText(source, text, fontName);
  if (SUCCEEDED(first)) first = rich;
  const HRESULT bitmap = AddBitmap(source, page, range, fontName, reveal);
  if (SUCCEEDED(first)) first = bitmap;
  return first;
}

}  // namespace ttx::display

/*
 * Loads the rich edit library, makes a top-most popup rich edit window and streams the RTF string
 * into it, then reads back its plain text and the face of the whole text through window messages;
 * the window lives as long as the object, and the handle stays null when the library or window
 * cannot be made.
 */
#include "RichTextView.h"

#include <richedit.h>

#include <algorithm>

namespace ttxtest {
namespace {

// Hands out up to `count` bytes from the front of the string and erases them; once the string is
// empty, a read of zero ends the stream.
DWORD CALLBACK ReadFromString(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* read) {
  auto* rest = reinterpret_cast<std::string*>(cookie);
  const size_t n = std::min(rest->size(), static_cast<size_t>(count));
  rest->copy(reinterpret_cast<char*>(bytes), n);
  rest->erase(0, n);
  *read = static_cast<LONG>(n);
  return 0;
}

}  // namespace

CRichTextView::CRichTextView(std::string rtf) {
  // Loading the library registers RICHEDIT_CLASSW.
  if (!LoadLibraryW(L"riched20.dll")) return;
  m_window = CreateWindowExW(WS_EX_TOPMOST, RICHEDIT_CLASSW, L"", WS_POPUP | WS_VISIBLE | WS_BORDER | ES_MULTILINE,
                             20, 20, 420, 60, nullptr, nullptr, nullptr, nullptr);
  if (!m_window) return;
  EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&rtf), 0, ReadFromString};
  SendMessageW(m_window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
  UpdateWindow(m_window);
}

CRichTextView::~CRichTextView() {
  if (m_window) DestroyWindow(m_window);
}

std::wstring CRichTextView::Text() const {
  wchar_t text[4096] = {};
  // Code page 1200 asks for the text as UTF-16.
  GETTEXTEX request{sizeof text - sizeof(wchar_t), GT_DEFAULT, 1200, nullptr, nullptr};
  SendMessageW(m_window, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring CRichTextView::Face() const {
  // Selects all text so the format read covers every character; EM_GETCHARFORMAT clears CFM_FACE
  // when faces differ, and the selection is collapsed again afterwards.
  SendMessageW(m_window, EM_SETSEL, 0, -1);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(m_window, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(m_window, EM_SETSEL, 0, 0);
  return (format.dwMask & CFM_FACE) ? format.szFaceName : L"";
}

}  // namespace ttxtest

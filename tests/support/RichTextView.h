// Rich text as a program that pastes it sees it: a rich edit control of the
// test, shown top-most, that has read the RTF in.  Windows tests only.
#pragma once

#include <windows.h>

#include <string>

namespace ttxtest {

class CRichTextView {
 public:
  // Reads `rtf` into a new control at (20, 20) of the screen, 420 by 60.
  explicit CRichTextView(std::string rtf);
  CRichTextView(const CRichTextView&) = delete;
  CRichTextView& operator=(const CRichTextView&) = delete;
  ~CRichTextView();

  // Null when the control could not be made.
  HWND Window() const { return m_window; }
  // The text as read, paragraphs ended by CR.
  std::wstring Text() const;
  // The face of all of the text; empty when the text has more than one.
  std::wstring Face() const;

 private:
  HWND m_window = nullptr;
};

}  // namespace ttxtest

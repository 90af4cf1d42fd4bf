// CWaitCursor: the hourglass for as long as the object lives, then the
// cursor that was there before.
#pragma once

#include <windows.h>

namespace ttx::ui {

class CWaitCursor {
 public:
  CWaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { SetCursor(m_previous); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};

}  // namespace ttx::ui

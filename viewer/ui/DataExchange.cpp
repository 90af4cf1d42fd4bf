/*
 * Moves values one way per pass between a dialog's controls and the caller's variables, in the
 * direction given at construction. Each exchange method returns at once when a from-controls pass
 * has already failed. Integer reuses Text and then validates; a bad value goes through Fail, which
 * marks the pass, tells the person and focuses the control.
 */
#include "DataExchange.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace ttx::ui {

namespace {

bool IsRadioButton(HWND control) {
  const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
  // The control's own dialog code marks it as a radio button, so other controls in the group are
  // skipped.
  return (code & DLGC_RADIOBUTTON) != 0;
}

// The buttons of the group that starts at `first`, in tab order.
std::vector<HWND> RadioGroup(HWND first) {
  std::vector<HWND> buttons;
  for (HWND control = first; control; control = GetWindow(control, GW_HWNDNEXT)) {
    // Stops at the next sibling carrying WS_GROUP; controls in between that are not radio buttons
    // are left out, so indices count radio buttons only.
    if (control != first && (GetWindowLongW(control, GWL_STYLE) & WS_GROUP)) break;
    if (IsRadioButton(control)) buttons.push_back(control);
  }
  return buttons;
}

// The whole number that is all of `text` (blanks around it allowed).
bool ParseInteger(const std::wstring& text, long long& number) {
  const wchar_t* start = text.c_str();
  wchar_t* end = nullptr;
  // Cleared first so that ERANGE can only come from this conversion. wcstoll skips leading blanks:
  // " 42 " gives 42, while "42x" or an empty text fails.
  errno = 0;
  number = std::wcstoll(start, &end, 10);
  if (end == start || errno == ERANGE) return false;
  while (std::iswspace(*end)) ++end;
  return *end == L'\0';
}

}  // namespace

void CDataExchange::Fail(int id, const std::wstring& message) const {
  // Set before the message box, so the rest of the pass is skipped.
  m_failed = true;
  const HWND control = GetDlgItem(m_dialog, id);
  wchar_t caption[256] = {};
  GetWindowTextW(m_dialog, caption, 256);
  MessageBoxW(m_dialog, message.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
  SetFocus(control);
  // Selects the control's whole text so the person can type over it.
  SendMessageW(control, EM_SETSEL, 0, -1);
}

void CDataExchange::Check(int id, bool& value) const {
  if (Skipped()) return;
  if (FromControls()) {
    value = IsDlgButtonChecked(m_dialog, id) == BST_CHECKED;
  } else {
    CheckDlgButton(m_dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CDataExchange::Radio(int firstId, int& index) const {
  if (Skipped()) return;
  const std::vector<HWND> buttons = RadioGroup(GetDlgItem(m_dialog, firstId));
  if (FromControls()) {
    index = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
      // There is no break, so when several buttons are checked the last one gives the index.
      if (SendMessageW(buttons[i], BM_GETCHECK, 0, 0) == BST_CHECKED) index = static_cast<int>(i);
    }
    return;
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    SendMessageW(buttons[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void CDataExchange::ComboSelection(int id, std::wstring& text) const {
  if (Skipped()) return;
  const HWND combo = GetDlgItem(m_dialog, id);
  if (!FromControls()) {
    // Searching from -1 covers the whole list; with no match, -1 goes to CB_SETCURSEL and clears
    // the selection.
    const LRESULT found = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(combo, CB_SETCURSEL, found == CB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found), 0);
    return;
  }
  const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, selected, 0);
  if (length == CB_ERR) return;
  // One extra character for the terminator that the combo box writes.
  std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(entry.data()));
  // A copy longer than measured leaves `text` unchanged; otherwise the resize drops the
  // terminator.
  if (copied == CB_ERR || copied > length) return;
  entry.resize(static_cast<size_t>(copied));
  text = std::move(entry);
}

void CDataExchange::Text(int id, std::wstring& text) const {
  if (Skipped()) return;
  const HWND control = GetDlgItem(m_dialog, id);
  if (!FromControls()) {
    SetWindowTextW(control, text.c_str());
    return;
  }
  const int length = GetWindowTextLengthW(control);
  std::wstring value(static_cast<size_t>(length) + 1, L'\0');
  // One more than the length leaves room for the terminator, which the resize below cuts off.
  const int copied = GetWindowTextW(control, value.data(), length + 1);
  value.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
  text = std::move(value);
}

void CDataExchange::Integer(int id, int& value, int minimum, int maximum) const {
  if (Skipped()) return;
  std::wstring text = std::to_wstring(value);
  Text(id, text);
  if (!FromControls()) return;
  long long number = 0;
  // The check is done as long long, so a number beyond int fails by range: 3000000000 against a
  // maximum of 100 fails.
  if (!ParseInteger(text, number) || number < minimum || number > maximum) {
    Fail(id, L"Please enter an integer between " + std::to_wstring(minimum) + L" and " + std::to_wstring(maximum) +
                 L".");
    return;
  }
  value = static_cast<int>(number);
}

}  // namespace ttx::ui

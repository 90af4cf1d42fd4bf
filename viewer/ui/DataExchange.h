// CDataExchange: moves a dialog's values between its controls and the
// dialog object, in one direction per pass (the dialog's DoDataExchange
// lists its controls once and serves both directions).  A value the
// controls hold that is not valid fails the pass: the person is told, the
// control takes the focus, and the rest of the pass changes nothing.
#pragma once

#include <windows.h>

#include <string>

namespace ttx::ui {

class CDataExchange {
 public:
  enum class Direction { kToControls, kFromControls };

  CDataExchange(HWND dialog, Direction direction) : m_dialog(dialog), m_direction(direction) {}

  bool FromControls() const { return m_direction == Direction::kFromControls; }
  // A value of the controls was not valid.
  bool Failed() const { return m_failed; }

  // A check box: checked is true.
  void Check(int id, bool& value) const;

  // A radio group that starts at the button `firstId` (which carries
  // WS_GROUP) and runs to the next control with WS_GROUP: the index of the
  // checked button in the group, -1 for none.  An index outside the group
  // checks none.
  void Radio(int firstId, int& index) const;

  // A drop-down list: to the controls, selects the entry equal to `text`
  // (without case), or none; from the controls, the selected entry's text,
  // and `text` stays as it was when no entry is selected.
  void ComboSelection(int id, std::wstring& text) const;

  // The text of a control.
  void Text(int id, std::wstring& text) const;

  // An edit control holding a whole number from `minimum` to `maximum`;
  // from the controls, any other text fails the pass and leaves `value`.
  void Integer(int id, int& value, int minimum, int maximum) const;

 private:
  // From the controls after a failure, nothing more is taken.
  bool Skipped() const { return FromControls() && m_failed; }
  void Fail(int id, const std::wstring& message) const;

  HWND m_dialog;
  Direction m_direction;
  mutable bool m_failed = false;
};

}  // namespace ttx::ui

// CDialog: a dialog from a dialog resource, modal or modeless.  One static
// dialog procedure finds the object (lParam at WM_INITDIALOG) and calls the
// virtual handlers, whose defaults give the usual behaviour: OnInit moves
// the values into the controls, OK moves them back and closes (or stays
// open on a value that is not valid), Cancel closes.  A derived dialog lists its controls in DoDataExchange.
//
// A modeless dialog is also a message filter: add it to the message loop so
// that the keyboard moves between its controls.  No C++ exception leaves the
// dialog procedure.
#pragma once

#include <windows.h>

#include "DataExchange.h"
#include "MessageLoop.h"

namespace ttx::ui {

class CDialog : public IMessageFilter {
 public:
  // The dialog resource `templateId` of the program's module.
  explicit CDialog(UINT templateId) : m_templateId(templateId) {}
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;
  // A modeless dialog still open is destroyed.
  virtual ~CDialog();

  // Runs the dialog and returns the result it ended with (IDOK, IDCANCEL),
  // or -1 when it could not be created.
  INT_PTR DoModal(HWND parent);

  // Creates the dialog and returns; null on failure.  End() destroys it.
  HWND CreateModeless(HWND parent);

  HWND Hwnd() const { return m_hwnd; }
  // The result of the last End(); 0 before.
  INT_PTR Result() const { return m_result; }

  bool PreTranslateMessage(MSG& message) override;

 protected:
  // Return FALSE when the handler set the focus itself.
  virtual BOOL OnInit();
  // true: the command was handled.  The default passes button clicks on.
  virtual bool OnCommand(UINT id, UINT code);
  // The default runs OnOK for IDOK and OnCancel for IDCANCEL.
  virtual bool OnButtonClicked(UINT id);
  virtual void OnOK();
  virtual void OnCancel();
  // The controls and the members they show.
  virtual void DoDataExchange(const CDataExchange& exchange);
  // Messages without a handler; return FALSE to leave them to the system.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The last call for a dialog whose window is gone; a dialog object that
  // owns itself MAY delete itself here.
  virtual void OnFinalMessage() {}

  // false when a value of the controls was not valid (the person has been told).
  bool UpdateData(CDataExchange::Direction direction);
  // Closes the dialog with a result.
  void End(INT_PTR result);
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
  HWND m_hwnd = nullptr;
  bool m_modal = false;
  INT_PTR m_result = 0;
};

}  // namespace ttx::ui

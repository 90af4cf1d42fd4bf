/*
 * Runs a dialog template, modal or modeless, on one object. StaticDialogProc ties the window to
 * the object at WM_INITDIALOG and unties it at WM_NCDESTROY. Between these, DialogProc routes to
 * OnInit, which fills the controls, and to the buttons, where OK reads the controls back and ends
 * the dialog only when that pass did not fail.
 */
#include "Dialog.h"

namespace ttx::ui {

CDialog::~CDialog() {
  // Only a modeless window that is still open is destroyed here; a modal one ends through End.
  if (m_hwnd && !m_modal) DestroyWindow(m_hwnd);
}

INT_PTR CDialog::DoModal(HWND parent) {
  // Set before the window exists, because End and PreTranslateMessage read it during the dialog's
  // life.
  m_modal = true;
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, &CDialog::StaticDialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CDialog::CreateModeless(HWND parent) {
  m_modal = false;
  CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, &CDialog::StaticDialogProc,
                     reinterpret_cast<LPARAM>(this));
  // m_hwnd was set by WM_INITDIALOG during creation.
  return m_hwnd;
}

bool CDialog::PreTranslateMessage(MSG& message) {
  return m_hwnd && !m_modal && IsDialogMessageW(m_hwnd, &message);
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialog*>(lParam);
    self->m_hwnd = hwnd;
    // The object pointer from lParam is stored in the window so that later messages find it.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
  }
  auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages before WM_INITDIALOG (WM_SETFONT) have no object yet.
  if (!self) return FALSE;
  INT_PTR result = FALSE;
  try {
    result = self->DialogProc(message, wParam, lParam);
  } catch (...) {
    // The failing step is abandoned; the dialog stays usable and can be closed.
    result = FALSE;
  }
  // On the window's last message the pointer is cleared before OnFinalMessage runs.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->m_hwnd = nullptr;
    self->OnFinalMessage();
  }
  return result;
}

INT_PTR CDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInit();
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam));
    default: return OnMessage(message, wParam, lParam);
  }
}

BOOL CDialog::OnInit() {
  UpdateData(CDataExchange::Direction::kToControls);
  return TRUE;
}

bool CDialog::OnCommand(UINT id, UINT code) { return code == BN_CLICKED && OnButtonClicked(id); }

bool CDialog::OnButtonClicked(UINT id) {
  switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    default: return false;
  }
}

void CDialog::OnOK() {
  if (UpdateData(CDataExchange::Direction::kFromControls)) End(IDOK);
}

void CDialog::OnCancel() { End(IDCANCEL); }

void CDialog::DoDataExchange(const CDataExchange&) {}

INT_PTR CDialog::OnMessage(UINT, WPARAM, LPARAM) { return FALSE; }

bool CDialog::UpdateData(CDataExchange::Direction direction) {
  const CDataExchange exchange(m_hwnd, direction);
  DoDataExchange(exchange);
  return !exchange.Failed();
}

void CDialog::End(INT_PTR result) {
  m_result = result;
  // Chosen by how the dialog was opened: EndDialog for DoModal, DestroyWindow for CreateModeless.
  if (m_modal) {
    EndDialog(m_hwnd, result);
  } else {
    DestroyWindow(m_hwnd);
  }
}

}  // namespace ttx::ui

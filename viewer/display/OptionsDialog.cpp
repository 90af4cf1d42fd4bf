/*
 * Runs the options dialog over a copy of OptionsValues. OnInit fills the font combo box with every
 * fixed-pitch TrueType family before the base class's initialisation, which presumably runs the
 * data exchange that selects the current font. DoDataExchange binds each control to one field, so
 * Values() reflects the user's choices after OK.
 */
#include "OptionsDialog.h"

#include <cstdint>

#include "FontFamilies.h"
#include "ViewerIds.h"

namespace ttx::viewer {

COptionsDialog::COptionsDialog(OptionsValues values) : CDialog(IDD_OPTIONS), m_values(std::move(values)) {}

BOOL COptionsDialog::OnInit() {
  FillFontList();
  return CDialog::OnInit();
}

void COptionsDialog::FillFontList() {
  // The screen DC is borrowed only long enough to enumerate fonts, then released before the list
  // is filled.
  const HDC display = GetDC(nullptr);
  if (!display) return;
  // SIZE_MAX means the enumeration is never cut short, so every matching family is listed.
  const std::vector<std::wstring> families = FixedPitchTrueTypeFamilies(display, SIZE_MAX);
  ReleaseDC(nullptr, display);
  const HWND list = Item(IDC_OPTIONS_FONT);
  for (const std::wstring& family : families) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(family.c_str()));
  }
}

void COptionsDialog::DoDataExchange(const ui::CDataExchange& exchange) {
  exchange.ComboSelection(IDC_OPTIONS_FONT, m_values.fontName);
  exchange.Check(IDC_OPTIONS_ALTERNATE_CHARSET, m_values.alternateCharacterSet);
  exchange.Radio(IDC_OPTIONS_SUBPAGES_MANUAL, m_values.subPagesIndex);
  exchange.Check(IDC_OPTIONS_SYNC_ON_START, m_values.syncOnStart);
  exchange.Check(IDC_OPTIONS_LIVE_TIME, m_values.liveTime);
}

}  // namespace ttx::viewer

#include "AboutDialog.h"

#include "ViewerIds.h"

namespace ttx::shell {

namespace {

// A font of `tenthsOfPoint` on the display of `window`, in the dialog's
// default face: the height in pixels is negative, so it measures the
// characters rather than the cell.
HFONT CreatePointFont(HWND window, int tenthsOfPoint, LONG weight) {
  const HDC dc = GetDC(window);
  const int pixelsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(window, dc);
  LOGFONTW font{};
  font.lfHeight = -MulDiv(tenthsOfPoint, pixelsPerInch, 720);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  return CreateFontIndirectW(&font);
}

}  // namespace

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT) {}

BOOL CAboutDialog::OnInit() {
  const BOOL result = CDialog::OnInit();
  m_titleFont = com::CFont(CreatePointFont(Hwnd(), kTitlePointSize * 10, FW_BOLD));
  if (m_titleFont) SendMessageW(Item(IDC_ABOUT_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.Get()), TRUE);
  return result;
}

}  // namespace ttx::shell

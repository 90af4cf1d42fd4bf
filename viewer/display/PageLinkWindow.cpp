// The page window as the links see it.
#include "PageLinkWindow.h"

#include "Telephony.h"
#include "TextConversion.h"
#include "TtMessages.h"

namespace ttx::display {

void CPageLinkWindow::PostGotoPage(uint32_t packedAddress) {
  // Posted, not sent, so the page change runs later on the window's own message loop. The packed
  // address goes in wParam.
  PostMessageW(m_window, TtMessages::Get().GotoPage, packedAddress, 0);
}

void CPageLinkWindow::OpenMail(const std::string& address) {
  const std::wstring file = L"Mailto:" + Widen(address);
  // Goes through whichever launcher SetLauncher last set, the shell's by default.
  m_launcher->Execute(m_window, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CPageLinkWindow::OpenWebAddress(const std::string& url) {
  const std::wstring file = Widen(url);
  m_launcher->Execute(m_window, L"open", file.c_str(), L"-nohome", L"", SW_SHOW);
}

void CPageLinkWindow::Dial(const std::string& number) { shell::DialNumber(m_window, number); }

void CPageLinkWindow::Invalidate(const PixelRect& rect) {
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  // FALSE: the background is not erased; the paint covers the whole rectangle.
  InvalidateRect(m_window, &r, FALSE);
}

}  // namespace ttx::display

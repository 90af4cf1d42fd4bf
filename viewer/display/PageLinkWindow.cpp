// The page window as the links see it.
#include "PageLinkWindow.h"

#include <shellapi.h>

#include "TextConversion.h"
#include "TtMessages.h"

namespace ttx::display {

void CPageLinkWindow::PostGotoPage(uint32_t packedAddress) {
  PostMessageW(m_window, TtMessages::Get().GotoPage, packedAddress, 0);
}

void CPageLinkWindow::ShellOpen(const std::string& file, const std::string& parameters) {
  const std::wstring wideFile = Widen(file);
  const std::wstring wideParameters = Widen(parameters);
  ShellExecuteW(m_window, L"open", wideFile.c_str(), wideParameters.empty() ? nullptr : wideParameters.c_str(),
                nullptr, SW_SHOWNORMAL);
}

void CPageLinkWindow::Dial(const std::string&) { OutputDebugStringW(L"FIXME: no telephony to dial with\n"); }

void CPageLinkWindow::Invalidate(const PixelRect& rect) {
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  InvalidateRect(m_window, &r, FALSE);
}

}  // namespace ttx::display

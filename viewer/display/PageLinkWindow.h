// CPageLinkWindow: what the page's links do to the page window - post it a
// page to go to, open an address with the shell, repaint a link.
#pragma once

#include <windows.h>

#include "LinkItem.h"

namespace ttx::display {

class CPageLinkWindow final : public LinkWindow {
 public:
  // `window` is the page window, set once it exists.
  void Attach(HWND window) { m_window = window; }

  void PostGotoPage(uint32_t packedAddress) override;
  void ShellOpen(const std::string& file, const std::string& parameters) override;
  // Telephony is not part of this viewer: the detector list leaves
  // telephone numbers out, so nothing dials.
  void Dial(const std::string& number) override;
  void Invalidate(const PixelRect& rect) override;

 private:
  HWND m_window = nullptr;
};

}  // namespace ttx::display

// CPageLinkWindow: what the page's links do to the page window - post it a
// page to go to, open an address with the shell, dial a number, repaint a
// link.
#pragma once

#include <windows.h>

#include "LinkItem.h"
#include "ShellLauncher.h"

namespace ttx::display {

class CPageLinkWindow final : public LinkWindow {
 public:
  // `window` is the page window, set once it exists.
  void Attach(HWND window) { m_window = window; }
  // Launches go through `launcher` from now on, which MUST outlive this
  // object (tests give one that records; the default is the shell's).
  void SetLauncher(shell::IShellLauncher& launcher) { m_launcher = &launcher; }

  void PostGotoPage(uint32_t packedAddress) override;
  // "Mailto:" and the address, verb "open", shown normally.
  void OpenMail(const std::string& address) override;
  // The address, verb "open", parameter "-nohome".
  void OpenWebAddress(const std::string& url) override;
  // Asks first, then asks the call manager (shell::DialNumber).
  void Dial(const std::string& number) override;
  void Invalidate(const PixelRect& rect) override;

 private:
  HWND m_window = nullptr;
  shell::CShellLauncher m_shell;
  shell::IShellLauncher* m_launcher = &m_shell;
};

}  // namespace ttx::display

// IShellLauncher: how the viewer hands a file or address to the program the
// user associates with it.  The page window's links launch through one, so
// that tests can see the launches without starting a program.
#pragma once

#include <windows.h>

namespace ttx::shell {

class IShellLauncher {
 public:
  virtual ~IShellLauncher() = default;
  // ShellExecuteW with these arguments (null where ShellExecuteW allows
  // null).  Nothing is reported: a launch that fails leaves nothing to undo.
  virtual void Execute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int showCommand) = 0;
};

// The shell's own: ShellExecuteW.
class CShellLauncher final : public IShellLauncher {
 public:
  void Execute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
               const wchar_t* directory, int showCommand) override;
};

}  // namespace ttx::shell

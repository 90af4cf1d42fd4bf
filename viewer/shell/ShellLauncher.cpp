// Launches through the shell.
#include "ShellLauncher.h"

#include <shellapi.h>

namespace ttx::shell {

void CShellLauncher::Execute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory, int showCommand) {
  // ShellExecuteW's return value, which reports failure, is discarded, so callers learn nothing of
  // the outcome.
  ShellExecuteW(window, verb, file, parameters, directory, showCommand);
}

}  // namespace ttx::shell

/*
 * Splits the process's command line into arguments with CommandLineToArgvW and returns them as
 * strings, without the first one, the program's name.
 */
#include "ProcessArguments.h"

#include <windows.h>
#include <shellapi.h>

namespace ttx::shell {

std::vector<std::wstring> ProcessArguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  std::vector<std::wstring> result(arguments + (count > 0 ? 1 : 0), arguments + count);
  LocalFree(arguments);
  return result;
}

}  // namespace ttx::shell

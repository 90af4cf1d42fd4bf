/*
 * Finds the running program's path and directory, and the 8.3 form of a path, falling back to an
 * empty string or to the unchanged path on failure.
 */
#include "ProgramPaths.h"

#include <windows.h>

#include <vector>

namespace ttx::ui {

std::wstring ProgramFile() {
  // Paths may exceed MAX_PATH: grow until the name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A truncated name comes back as the full buffer size, so only a shorter length proves the
    // name fitted; a result of 260 in a 260-character buffer doubles the buffer.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ProgramDirectory() {
  const std::wstring file = ProgramFile();
  const size_t slash = file.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

std::wstring ShortPathOf(const std::wstring& path) {
  wchar_t shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return path;
  return std::wstring(shortPath, length);
}

}  // namespace ttx::ui

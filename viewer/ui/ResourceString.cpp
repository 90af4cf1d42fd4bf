// Texts of the program's string table.
#include "ResourceString.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "TextConversion.h"

namespace ttx::ui {

std::wstring LoadResourceString(UINT id) {
  // With a buffer size of 0 LoadStringW gives the read-only text in place
  // and its length (the table stores no terminator).
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// Formatting goes through the narrow printf, whose "%s" means char* under
// both of mingw's runtimes; the wide one's meaning of "%s" differs between
// them, and the table's formats are the program's own, written with "%s".
std::wstring FormatResourceString(UINT id, ...) {
  const std::string format = Narrow(LoadResourceString(id), CP_UTF8);
  if (format.empty()) return {};
  va_list args;
  va_start(args, id);
  va_list counting;
  va_copy(counting, args);
  const int length = std::vsnprintf(nullptr, 0, format.c_str(), counting);
  va_end(counting);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format.c_str(), args);
    text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return Widen(text, CP_UTF8);
}

}  // namespace ttx::ui

// Wide and narrow text through the system's code page conversions.
#include "TextConversion.h"

#include <climits>

namespace ttx {

// Measures first, then converts into a string of exactly that size. No terminator is written
// because the length is explicit. Empty input, text longer than an int can count, or any failed
// conversion all give an empty string.
std::string Narrow(std::wstring_view text, UINT codePage) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, nullptr, nullptr) != size) return {};
  return out;
}

// A null pointer gives an empty string; otherwise the text up to its terminator is converted.
std::string Narrow(const wchar_t* text, UINT codePage) {
  return text ? Narrow(std::wstring_view(text), codePage) : std::string();
}

// Works the same way as Narrow, with the same empty results.
std::wstring Widen(std::string_view text, UINT codePage) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), size) != size) return {};
  return out;
}

std::wstring Widen(const char* text, UINT codePage) {
  return text ? Widen(std::string_view(text), codePage) : std::wstring();
}

}  // namespace ttx

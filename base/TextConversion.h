// Conversions between wide (UTF-16) text and a narrow code page.
//
// The code page is the caller's choice and says where the text goes:
// CP_ACP for what ANSI interfaces, file names, the diagnostic log and the
// engine's station names take; CP_UTF8 for consoles and traces.  Characters
// the code page lacks become its default character, and malformed UTF-8 or
// UTF-16 becomes U+FFFD; text that cannot be converted at all gives an empty
// result, never an error.  The whole view converts, embedded zeros included;
// a null pointer is empty text (as a null BSTR is).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ttx {

std::string Narrow(std::wstring_view text, UINT codePage = CP_ACP);
std::string Narrow(const wchar_t* text, UINT codePage = CP_ACP);
std::wstring Widen(std::string_view text, UINT codePage = CP_ACP);
std::wstring Widen(const char* text, UINT codePage = CP_ACP);

}  // namespace ttx

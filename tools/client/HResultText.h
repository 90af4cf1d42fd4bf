// HRESULTs and wide strings as the client's UTF-8 text.
#pragma once

#include <windows.h>

#include <string>

// "0x80040154 (Class not registered)": the code, with the system's text for
// it when there is one.
std::string DescribeHResult(HRESULT hr);

// UTF-16 to UTF-8 and back; invalid sequences become U+FFFD.
std::string Utf8FromWide(const wchar_t* text, size_t length);
std::wstring WideFromUtf8(const std::string& text);

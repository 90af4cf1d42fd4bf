// HRESULTs as the client's UTF-8 text.
#pragma once

#include <windows.h>

#include <string>

// "0x80040154 (Class not registered)": the code, with the system's text for
// it when there is one.
std::string DescribeHResult(HRESULT hr);

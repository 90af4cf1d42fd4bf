// Texts of the program's string table, by number.
#pragma once

#include <windows.h>

#include <string>

namespace ttx::ui {

// The string `id` of the program's module; empty when there is none.
std::wstring LoadResourceString(UINT id);

// The string `id` as a printf format of narrow arguments ("%s" takes a
// char*, whatever the C runtime's wide conventions); empty when there is
// no such string.
std::wstring FormatResourceString(UINT id, ...);

}  // namespace ttx::ui

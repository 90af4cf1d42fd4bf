// Where the running program lives, in the forms the shell's registry wants.
#pragma once

#include <string>

namespace ttx::ui {

// The full path of the program file.
std::wstring ProgramFile();
// The program's directory, without a trailing backslash.
std::wstring ProgramDirectory();
// The short (8.3) form of `path`; `path` itself when the system has none
// (the file does not exist, or the short form does not fit MAX_PATH).
std::wstring ShortPathOf(const std::wstring& path);

}  // namespace ttx::ui

// Page files on disk: reading and writing them by path, and the dialogs in
// which the user picks one.  The format itself is the portable PageFile.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "PageFile.h"

namespace ttx::display {

// Reads the page file at `path`.  false with `error` set to a sentence
// naming the file when it cannot be opened or is damaged; `file` then holds
// the pages that came before the damage.
bool LoadPageFile(const std::wstring& path, PageFile& file, std::wstring& error);

// Creates or truncates the file at `path` and writes `file` to it.  false
// with `error` set to a sentence naming the file.
bool StorePageFile(const std::wstring& path, const PageFile& file, std::wstring& error);

enum class PageFileDialog { Open, Save };

// The file-open or file-save dialog for teletext files, owned by `owner`;
// none when the user cancels.
std::optional<std::wstring> AskForPageFile(HWND owner, PageFileDialog dialog);

}  // namespace ttx::display

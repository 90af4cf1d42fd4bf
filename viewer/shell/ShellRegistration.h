// What the viewer writes into the shell's part of the registry: the App
// Paths entries of the family's programs and the page-file type.  Writes
// that the registry refuses (no rights to HKEY_LOCAL_MACHINE or
// HKEY_CLASSES_ROOT) are skipped without a word: the program runs without
// them.
#pragma once

#include <string>

#include "FamilyApps.h"

namespace ttx::shell {

// HKEY_LOCAL_MACHINE\...\App Paths\<name of id>.exe = the short path of
// directory\<name of id>.exe (the full path when there is no short form,
// as for a program not installed there).  An existing entry is never
// changed, even when it names another place; an identifier outside the
// family has no executable name and registers nothing.
void RegisterAppPath(family::AppId id, const std::wstring& directory);

// The type of the viewer's page files (string resource IDS_PAGE_FILE_TYPE)
// with its icon and open, print and print-to commands, all pointing at
// this program's short path.  The type's keys are rewritten every time;
// the extension is associated with the type only when it belongs to no
// other type.
void RegisterPageFileType();

// The OLE server class of the viewer's live links, with this program's
// short path as its local server; its keys are rewritten every time.
void RegisterLinkServerClass();

}  // namespace ttx::shell

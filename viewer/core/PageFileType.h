// The registration of the viewer's page-file type with the shell, as data:
// which keys under HKEY_CLASSES_ROOT get which values.  Portable; the
// Windows layer writes the entries and decides about the extension key.
//
// The type's description is a string of newline-separated fields (field 0
// first): field 4 is the file extension, field 5 the type's identifier and
// field 6 its display name (the identifier when missing).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ttx {

struct RegistryEntry {
  std::wstring key;        // below HKEY_CLASSES_ROOT
  std::wstring valueName;  // empty: the key's default value
  std::wstring value;

  bool operator==(const RegistryEntry&) const = default;
};

struct PageFileTypeRegistration {
  std::wstring typeId;     // "Teletext"
  std::wstring extension;  // ".tt2"; empty registers the type alone
  // The type's keys, rewritten on every start: display name, icon, and the
  // open, print and print-to commands.
  std::vector<RegistryEntry> typeEntries;
  // What the extension gets when it is free or already ours: the type, and
  // an empty new-file template.
  std::vector<RegistryEntry> extensionEntries;
};

// `programPath` is the program's short path.  nullopt when the description
// names no type identifier.
std::optional<PageFileTypeRegistration> MakePageFileTypeRegistration(const std::wstring& description,
                                                                     const std::wstring& programPath);

// Whether the extension may be (re)associated with the type: when its
// current type could not be read, is empty, or is already `typeId`.  An
// extension that belongs to another type is left alone.
bool MayClaimExtension(const std::optional<std::wstring>& currentType, const std::wstring& typeId);

}  // namespace ttx

/*
 * Writes the viewer's shell registration: an App Paths entry for a family program, the page file
 * type with its extension, and the link server class. Each step writes its registry entries one at
 * a time. It quietly stops or skips wherever a key cannot be opened or created, and write results
 * are never checked.
 */
#include "ShellRegistration.h"

#include <windows.h>

#include "LinkServerClass.h"
#include "PageFileType.h"
#include "ProgramPaths.h"
#include "RegKey.h"
#include "ResourceString.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// A REG_SZ value with its terminator.
void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size in bytes includes the terminating null, so "ab" writes 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void WriteClassesEntry(const RegistryEntry& entry) {
  com::CRegKey key;
  if (key.Create(HKEY_CLASSES_ROOT, entry.key.c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return;
  // An empty value name writes the key's default value.
  SetString(key.Get(), entry.valueName.empty() ? nullptr : entry.valueName.c_str(), entry.value);
}

// The type the extension belongs to now; nullopt when it cannot be read.
std::optional<std::wstring> CurrentTypeOf(const std::wstring& extension) {
  com::CRegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, extension.c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  // The extension key's default value names the type it belongs to now.
  return key.ReadString(nullptr);
}

}  // namespace

void RegisterAppPath(family::AppId id, const std::wstring& directory) {
  const std::wstring_view name = family::FamilyAppName(id);
  if (name.empty()) return;
  com::CRegKey appPaths;
  if (appPaths.Create(HKEY_LOCAL_MACHINE, kAppPathsKey, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) !=
      ERROR_SUCCESS) {
    return;
  }
  const std::wstring executable = std::wstring(name) + L".exe";
  com::CRegKey existing;
  // An existing entry is kept as it is, and only a missing one is created.
  if (existing.Open(appPaths.Get(), executable.c_str(), KEY_READ) == ERROR_SUCCESS) return;
  com::CRegKey entry;
  if (entry.Create(appPaths.Get(), executable.c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return;
  // The default value is the short path of the program's executable in `directory`.
  SetString(entry.Get(), nullptr, ui::ShortPathOf(directory + L"\\" + executable));
}

void RegisterPageFileType() {
  const auto registration =
      MakePageFileTypeRegistration(ui::LoadResourceString(IDS_PAGE_FILE_TYPE), ui::ShortPathOf(ui::ProgramFile()));
  if (!registration) return;
  for (const RegistryEntry& entry : registration->typeEntries) WriteClassesEntry(entry);
  // Without an extension, only the type itself is registered.
  if (registration->extension.empty()) return;
  // The extension entries are written only when MayClaimExtension accepts its current type, which
  // may be unreadable (nullopt).
  if (!MayClaimExtension(CurrentTypeOf(registration->extension), registration->typeId)) return;
  for (const RegistryEntry& entry : registration->extensionEntries) WriteClassesEntry(entry);
}

void RegisterLinkServerClass() {
  for (const RegistryEntry& entry : MakeLinkServerClassEntries(ui::ShortPathOf(ui::ProgramFile())))
    WriteClassesEntry(entry);
}

}  // namespace ttx::shell

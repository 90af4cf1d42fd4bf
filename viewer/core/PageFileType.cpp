/*
 * Turns the page-file type's description string and the program path into the registry entries for
 * the type and its extension, and decides whether an existing extension association may be
 * overwritten. MakePageFileTypeRegistration takes fields out of the description with
 * DescriptionField, and it fills the extension entries only when field 4 is present.
 */
#include "PageFileType.h"

namespace ttx {

namespace {

enum Field { kExtension = 4, kTypeId = 5, kTypeName = 6 };

// Field `index` of the newline-separated description; empty when missing.
std::wstring DescriptionField(const std::wstring& description, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    // Each pass skips past one newline; fewer newlines than `index` means the field is missing.
    // Example: index 5 in "a\nb\nc\nd\ne\nf" starts at "f" and runs to the end.
    start = description.find(L'\n', start);
    if (start == std::wstring::npos) return {};
    ++start;
  }
  const size_t end = description.find(L'\n', start);
  return description.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace

std::optional<PageFileTypeRegistration> MakePageFileTypeRegistration(const std::wstring& description,
                                                                     const std::wstring& programPath) {
  PageFileTypeRegistration registration;
  registration.typeId = DescriptionField(description, kTypeId);
  if (registration.typeId.empty()) return std::nullopt;
  std::wstring typeName = DescriptionField(description, kTypeName);
  if (typeName.empty()) typeName = registration.typeId;
  registration.extension = DescriptionField(description, kExtension);

  const std::wstring& id = registration.typeId;
  registration.typeEntries = {
      {id, L"", typeName},
      {id + L"\\DefaultIcon", L"", programPath + L",0"},
      {id + L"\\shell\\open\\command", L"", programPath + L" \"%1\""},
      {id + L"\\shell\\print\\command", L"", programPath + L" /p \"%1\""},
      {id + L"\\shell\\printto\\command", L"", programPath + L" /pt \"%1\" \"%2\" \"%3\" \"%4\""},
  };
  if (!registration.extension.empty()) {
    registration.extensionEntries = {
        {registration.extension, L"", id},
        {registration.extension + L"\\ShellNew", L"NullFile", L""},
    };
  }
  return registration;
}

// An unreadable current type (nullopt) counts as free, like an empty one.
bool MayClaimExtension(const std::optional<std::wstring>& currentType, const std::wstring& typeId) {
  return !currentType || currentType->empty() || *currentType == typeId;
}

}  // namespace ttx

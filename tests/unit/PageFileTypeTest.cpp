// The page-file type's registration as data, from the type's description.
#include <gtest/gtest.h>

#include "PageFileType.h"

namespace ttx {
namespace {

// kProgram is used as given: the icon entry appends ",0" to it, and each shell verb's command
// quotes its %1..%4 arguments after it.
const std::wstring kProgram = L"C:\\PROGRA~1\\LUMIVIEW.EXE";

TEST(PageFileTypeTest, TheViewersDescriptionGivesTheTypeKeysAndTheExtension) {
  // The description is split at newlines into fields. The fifth field (".tt2") gives the
  // extension, the sixth gives the type identifier that names the keys, and the seventh gives the
  // default value of the type key.
  const auto registration = MakePageFileTypeRegistration(
      L"Obsidane Teletext\n\nTeletext\nTeletext Files(*.tt2)\n.tt2\nTeletext\nTeletext", kProgram);
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->typeId, L"Teletext");
  EXPECT_EQ(registration->extension, L".tt2");
  const std::vector<RegistryEntry> typeEntries = {
      {L"Teletext", L"", L"Teletext"},
      {L"Teletext\\DefaultIcon", L"", L"C:\\PROGRA~1\\LUMIVIEW.EXE,0"},
      {L"Teletext\\shell\\open\\command", L"", L"C:\\PROGRA~1\\LUMIVIEW.EXE \"%1\""},
      {L"Teletext\\shell\\print\\command", L"", L"C:\\PROGRA~1\\LUMIVIEW.EXE /p \"%1\""},
      {L"Teletext\\shell\\printto\\command", L"", L"C:\\PROGRA~1\\LUMIVIEW.EXE /pt \"%1\" \"%2\" \"%3\" \"%4\""},
  };
  EXPECT_EQ(registration->typeEntries, typeEntries);
  // The extension key's default value is the type identifier, and ShellNew gets a NullFile value
  // with empty data.
  const std::vector<RegistryEntry> extensionEntries = {
      {L".tt2", L"", L"Teletext"},
      {L".tt2\\ShellNew", L"NullFile", L""},
  };
  EXPECT_EQ(registration->extensionEntries, extensionEntries);
}

TEST(PageFileTypeTest, FieldsThatAreMissingOrEmpty) {
  struct Case {
    const char* what;
    const wchar_t* description;
    bool registers;
    const wchar_t* typeName;
    const wchar_t* extension;
  };
  // A missing or empty display name falls back to the identifier. An empty extension still
  // registers the type, but with no extension entries. An empty identifier, fewer than six fields
  // or an empty description give no registration at all.
  const Case cases[] = {
      {"no display name: the identifier", L"a\nb\nc\nd\n.xy\nMyType", true, L"MyType", L".xy"},
      {"empty display name: the identifier", L"a\nb\nc\nd\n.xy\nMyType\n", true, L"MyType", L".xy"},
      {"no extension", L"a\nb\nc\nd\n\nMyType\nMy Pages", true, L"My Pages", L""},
      {"empty identifier", L"a\nb\nc\nd\n.xy\n\nMy Pages", false, L"", L""},
      {"too few fields", L"a\nb\nc\nd\n.xy", false, L"", L""},
      {"empty description", L"", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto registration = MakePageFileTypeRegistration(c.description, kProgram);
    ASSERT_EQ(registration.has_value(), c.registers);
    if (!registration) continue;
    EXPECT_EQ(registration->typeEntries.front().value, c.typeName);
    EXPECT_EQ(registration->extension, c.extension);
    // Extension entries exist exactly when the extension is non-empty, so nothing is written under
    // an empty key name.
    EXPECT_EQ(registration->extensionEntries.empty(), registration->extension.empty());
  }
}

TEST(PageFileTypeTest, AnExtensionOfAnotherTypeIsLeftAlone) {
  // The first argument is the extension's current type, if any. An absent, empty or identical
  // value may be claimed. Any other value may not, and the comparison is case sensitive.
  EXPECT_TRUE(MayClaimExtension(std::nullopt, L"Teletext"));
  EXPECT_TRUE(MayClaimExtension(L"", L"Teletext"));
  EXPECT_TRUE(MayClaimExtension(L"Teletext", L"Teletext"));
  EXPECT_FALSE(MayClaimExtension(L"OtherType", L"Teletext"));
  EXPECT_FALSE(MayClaimExtension(L"teletext", L"Teletext")) << "another spelling is another type";
}

}  // namespace
}  // namespace ttx

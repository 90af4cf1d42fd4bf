// Wide and narrow text through the system's code pages: exact round trips
// in UTF-8 beyond the basic plane, and what empty, null and malformed input
// give.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TextConversion.h"

namespace {

// The name field becomes the suffix of each instantiated test's name through the lambda below.
struct Utf8Case {
  const char* name;
  std::wstring wide;
  std::string utf8;
};

class TextConversionUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(TextConversionUtf8, NarrowsAndWidensExactly) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(ttx::Narrow(c.wide, CP_UTF8), c.utf8);
  EXPECT_EQ(ttx::Widen(c.utf8, CP_UTF8), c.wide);
}

// The surrogate case is one pair of UTF-16 units in Windows' 2-byte wchar_t but four UTF-8 bytes;
// EmbeddedZero is built with explicit lengths, so a passing test shows that string overloads
// convert by length, not up to the first zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionUtf8,
    testing::Values(Utf8Case{"Ascii", L"P100 Teletext", "P100 Teletext"},
                    Utf8Case{"TwoAndThreeBytes", L"Gr\u00FC\u00DFe \u20AC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
                    Utf8Case{"SurrogatePair", L"\U0001F4FA", "\xF0\x9F\x93\xBA"},
                    Utf8Case{"EmbeddedZero", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
                    Utf8Case{"Empty", L"", ""}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// A null pointer yields empty text in both the default code page and UTF-8.
TEST(TextConversion, NullPointersAreEmptyText) {
  EXPECT_EQ(ttx::Narrow(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(ttx::Widen(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(ttx::Narrow(static_cast<const wchar_t*>(nullptr), CP_UTF8), "");
}

// The pointer overloads stop at the first zero, unlike the string overloads above.
TEST(TextConversion, PointersConvertUpToTheirTerminator) {
  const wchar_t wide[] = L"Dump File\0ignored";
  const char narrow[] = "Dump File\0ignored";
  EXPECT_EQ(ttx::Narrow(wide), "Dump File");
  EXPECT_EQ(ttx::Widen(narrow), L"Dump File");
}

// The default code page is the ANSI one; plain ASCII must round-trip unchanged through it.
TEST(TextConversion, AsciiIsTheSameInTheAnsiCodePage) {
  const std::string ascii = "Z:\\tmp\\demo-service.dump";
  EXPECT_EQ(ttx::Widen(ascii), L"Z:\\tmp\\demo-service.dump");
  EXPECT_EQ(ttx::Narrow(ttx::Widen(ascii)), ascii);
}

// Invalid input is not rejected: each bad unit becomes U+FFFD, which is EF BF BD in UTF-8.
TEST(TextConversion, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(ttx::Widen("a\xFF" "b", CP_UTF8), L"a\uFFFDb") << "a byte that starts no UTF-8 sequence";
  EXPECT_EQ(ttx::Narrow(std::wstring(L"a\xD800" L"b"), CP_UTF8), "a\xEF\xBF\xBD" "b") << "a lone surrogate";
}

}  // namespace

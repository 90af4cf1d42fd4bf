// Text inside HTML documents: markup characters escaped, and everything
// outside printable ASCII written as a numeric character reference, so a
// page reads the same whatever character set a browser or editor assumes.
#pragma once

#include <string>
#include <string_view>

namespace ttx::render {

// Appends `c` as HTML text: "&lt;", "&gt;", "&amp;", "&quot;" for the
// markup characters, printable ASCII as itself, anything else as "&#xHEX;".
// Control characters, surrogates and values beyond U+10FFFF become U+FFFD.
void AppendHtmlCharacter(std::string& out, char32_t c);

// `utf8` as HTML text (for attribute values as well); a malformed sequence
// becomes U+FFFD.
std::string HtmlText(std::string_view utf8);

}  // namespace ttx::render

// Text inside HTML documents (see HtmlText.h).
#include "HtmlText.h"

#include <cstdint>
#include <cstdio>

namespace ttx::render {
namespace {

// The code point written in place of anything that cannot be decoded or written.
constexpr char32_t kReplacement = 0xFFFD;

bool IsWritable(char32_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return !control && !surrogate && c <= 0x10FFFF;
}

// The next code point of `text` from `*at`, advancing past it.
char32_t NextCodePoint(std::string_view text, size_t* at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte((*at)++);
  if (lead < 0x80) return lead;
  // Continuation bytes expected after the lead: 0xC0-0xDF gives one, 0xE0-0xEF two, 0xF0 and up
  // three; a bare continuation byte (0x80-0xBF) gives -1.
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // Only the lead byte has been consumed here, so the next byte is read as a fresh lead.
  if (more < 0 || lead > 0xF4) return kReplacement;
  // Keeps the lead's payload bits, e.g. "é" as C3 A9: 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t c = lead & (0x3F >> more);
  for (; more > 0; --more) {
    // A short or broken sequence stops before the offending byte, leaving it to start the next
    // code point.
    if (*at >= text.size() || (byte(*at) & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (byte((*at)++) & 0x3F);
  }
  return c;
}

}  // namespace

void AppendHtmlCharacter(std::string& out, char32_t c) {
  switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return;
  }
  char reference[16];
  std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(IsWritable(c) ? c : kReplacement));
  out += reference;
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  // NextCodePoint advances `at` by at least one byte per call, so the loop always ends.
  for (size_t at = 0; at < utf8.size();) AppendHtmlCharacter(out, NextCodePoint(utf8, &at));
  return out;
}

}  // namespace ttx::render

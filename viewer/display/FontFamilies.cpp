/*
 * Lists the display's fixed-pitch TrueType families. It enumerates every family for the ANSI
 * character set, and a callback appends each match to a collection passed through the
 * enumeration's context. The callback stops the enumeration once the limit is reached.
 */
#include "FontFamilies.h"

namespace ttx::viewer {

namespace {

struct Collection {
  std::vector<std::wstring> names;
  size_t limit;
};

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM context) {
  auto& collection = *reinterpret_cast<Collection*>(context);
  if ((type & TRUETYPE_FONTTYPE) && (font->lfPitchAndFamily & 0x03) == FIXED_PITCH) {
    collection.names.emplace_back(font->lfFaceName);
  }
  return collection.names.size() < collection.limit;  // 0 stops the enumeration
}

}  // namespace

std::vector<std::wstring> FixedPitchTrueTypeFamilies(HDC dc, size_t limit) {
  Collection collection{{}, limit};
  // A zero limit returns at once because the callback checks the limit only after appending, so it
  // would still collect one name.
  if (limit == 0) return {};
  LOGFONTW pattern{};
  pattern.lfCharSet = ANSI_CHARSET;  // an empty face name: one entry per family
  EnumFontFamiliesExW(dc, &pattern, &CollectFamily, reinterpret_cast<LPARAM>(&collection), 0);
  return collection.names;
}

}  // namespace ttx::viewer

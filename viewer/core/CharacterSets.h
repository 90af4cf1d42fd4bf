// The teletext character sets as Unicode: the G0 Latin and Greek sets, the
// G2 supplementary sets, the national option sub-sets, and the choice among
// them that a page's national option and the viewer's alternate-set flag
// make.  Pure functions over constant tables; MapCharacter (PageRenderer.h)
// is built from them.
#pragma once

#include <cstdint>

namespace ttx {

enum class Script : uint8_t { Latin, Greek };

// The national option sub-sets; None leaves the G0 set as it is.
enum class NationalSubset : uint8_t {
  English,
  German,
  SwedishFinnishHungarian,
  Italian,
  French,
  PortugueseSpanish,
  Turkish,
  SerbianCroatianSlovenian,
  CzechSlovak,
  Rumanian,
  None,
};

// The sets a page is drawn with.
struct CharacterSelection {
  NationalSubset subset;
  Script g0;
  Script g2;
  bool operator==(const CharacterSelection&) const = default;
};

// The national option 0-7 (4 x C12 + 2 x C13 + C14) of a header row.
int HeaderNationalOption(const uint8_t* header);

// The sets of `nationalOption` 0-7 in the normal or the alternate column; an
// option outside 0-7 gets no sub-set and the Latin sets.
CharacterSelection SelectCharacterSet(int nationalOption, bool alternateCharacterSet);

// The G0 character of `code` 0x20-0x7F, without any national sub-set; a
// space for any other code.
char16_t G0Character(Script set, int code);

// The G2 character of `code` 0x20-0x7F; 0 where the set has no character
// and for any other code.
char16_t G2Character(Script set, int code);

// The sub-set's character for `code`, or 0 when `code` is not one of the 13
// codes a sub-set replaces (always 0 for None).
char16_t NationalCharacter(NationalSubset subset, int code);

}  // namespace ttx

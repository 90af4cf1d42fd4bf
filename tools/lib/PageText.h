// A page record as readable text: what a console client prints for a page
// or for the rolling header row.
//
// Each row becomes one line of its 40 character cells (the header row: a
// page label in the eight cells of its control bytes, then its 32
// characters), written as UTF-8:
//   - the parity bit of every byte is stripped (the cache already prefers
//     parity-good bytes, so what remains is shown as received);
//   - control codes (spacing attributes) occupy their cell as a space, and
//     the ones that switch between text and block mosaics are followed, so
//     a mosaic cell shows a placeholder while the capital letters in mosaic
//     mode ("blast-through") still read as letters;
//   - concealed cells are spaces unless revealed;
//   - characters come from the G0 set and national option subset that the
//     page's header bits C12-C14 select (Greek for option 7 by default);
//   - a row missing from the page is an empty line.
// Attributes that only change how a cell looks (colours, flash, size,
// boxing, hold) have no effect on the text.
//
// Pure functions over the bytes given; no state, callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "PageRecord.h"

namespace ttx::tools {

struct PageTextOptions {
  bool rowNumbers = false;     // "00 " (header) to "24 " before each line
  bool alternateSet = false;   // options 5-7: Serbian/Croatian/Slovenian, Czech/Slovak, Rumanian
  bool reveal = false;         // show concealed text
  char32_t mosaic = U'\u2592';  // a block mosaic cell that is not empty
};

// 4 x C12 + 2 x C13 + C14 from header byte 9: the national option 0-7.
int NationalOption(const uint8_t* header);

// The Unicode character of 7-bit code `code` drawn as text under national
// option `option` (0-7): the subset's character for its 13 codes, else the
// G0 set's (Latin, or Greek for option 7 of the normal column).  Codes
// below 0x20 or above 0x7F give a space.
char32_t TextCharacter(int option, bool alternateSet, int code);

// Cells 2-41 of a display row (a whole packet as stored) as UTF-8, trailing
// spaces removed; an empty row (address bytes 0) gives "".
std::string DisplayRowText(const uint8_t* row, int nationalOption, const PageTextOptions& options);

// A header row: "P" and the page number it carries (magazine digit 1-8, two
// hex digits) in the eight cells of bytes 2-9, then bytes 10-41 as text
// under the header's own national option; trailing spaces removed.  Serves
// a page's header and the server's rolling header row alike.  An empty row
// gives "".
std::string HeaderRowText(const uint8_t* header, const PageTextOptions& options);

// The header and display rows 1-24, one line each, every line ending in
// '\n' (row 25 carries no displayed text and is left out).
std::string PageText(const PageRecord& page, const PageTextOptions& options);

// Page numbers as users write them: magazine digit 1-8 (8 is magazine value
// 0), then the page number's two hex digits, either case ("100", "8fe").
// false for anything else.
bool ParsePageNumber(std::string_view text, int* magazine, int* page);
// The same form, upper case, from magazine 0-7 and page 0x00-0xFF.
std::string PageName(int magazine, int page);

// `c` appended to `out` as UTF-8 (c below 0x110000).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace ttx::tools

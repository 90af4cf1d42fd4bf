// The text of a rectangle of cells, as the clipboard's plain-text format
// carries it: one line per row, ended by CR LF, with everything that is not
// a character on screen - attributes, mosaics, concealed cells, the bar of
// code 0x60, the header's address and control bytes - as a space.
// Portable; the viewer converts the text to the ANSI code page and then
// spells out the fractions (SpellOutFractions).
#pragma once

#include <string>
#include <string_view>

#include "PageRenderer.h"
#include "PageRecord.h"

namespace ttx {

// The rows of `range` top to bottom, each as (LastColumn - FirstColumn + 1)
// characters and CR LF.  A row the header's C7 or C10 bit suppresses gives
// no line, nor does the row below a double-height row (it is covered).
// The attribute codes left of the range take effect first.  Characters are
// the X/26 replacement where there is one, else MapCharacter of the page's
// national option; `settings` gives Reveal and the character-set column
// (colours play no part).  `range` MUST be one RenderPage accepts (rows
// 0-24, columns 2-41, not inverted); any other gives empty text.
std::u16string CellRangeText(const PageRecord& page, CellRange range, const RenderSettings& settings);

// `ansi` with the bytes 0xBC, 0xBD and 0xBE (one quarter, one half and three
// quarters in the Western code page) written as ".25", ".50" and ".75", so
// that "1" and a half sign read 1.50 wherever the text goes.
std::string SpellOutFractions(std::string_view ansi);

}  // namespace ttx

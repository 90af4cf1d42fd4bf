// The Level 1 spacing attributes: the per-row attribute state of the page
// renderer and what each control code 0x00-0x1F does to it.  A set-at code
// takes effect in its own cell, a set-after code from the next cell; the
// renderer draws the code's cell accordingly.
#pragma once

#include <array>
#include <cstdint>

#include "PageCanvas.h"

namespace ttx {

struct RenderSettings;

// The eight colours, indexed by the low three bits of a colour code
// (0x00BBGGRR).  Magenta is 250, 0, 250.
inline constexpr std::array<Colour, 8> kTeletextColours = {
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFA00FA, 0xFFFF00, 0xFFFFFF,
};

// The attributes in force at a cell; every drawn row starts from
// RowStartAttributes.
struct AttributeState {
  Colour text = 0;
  Colour background = 0;
  bool mosaic = false;       // block mosaics rather than alphanumeric characters
  bool concealed = false;    // characters drawn as spaces; stays on to the end of the row
  bool contiguous = true;    // contiguous rather than separated mosaics
  bool hold = false;         // hold mosaics
  uint8_t held = 0;          // the last mosaic drawn; 0 for none
  bool doubleHeight = false;
  bool flash = false;
  bool boxed = false;        // between start box and end box
};

inline constexpr int kFirstCharacterCode = 0x20;  // codes below are spacing attributes

AttributeState RowStartAttributes(const RenderSettings& settings);

// True for the set-after codes (alpha and mosaic colours, end and start box,
// shift out and in, escape, release mosaics); `code` is 0x00-0x1F.
bool IsSetAfter(int code);

// Applies control code `code` (0x00-0x1F) to `state`.  Colour changes are
// ignored under Monochrome, concealing under Reveal.
void ApplyAttribute(AttributeState& state, int code, const RenderSettings& settings);

}  // namespace ttx

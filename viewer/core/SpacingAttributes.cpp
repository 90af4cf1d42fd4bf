// The attribute table of the spacing attributes 0x00-0x1F.
#include "SpacingAttributes.h"

#include "PageRenderer.h"

namespace ttx {
namespace {

// These are the control codes named in the switch and range tests; any other code below 0x20
// changes nothing.
enum Code : int {
  kAlphaWhite = 0x07,
  kFlash = 0x08,
  kSteady = 0x09,
  kEndBox = 0x0A,
  kStartBox = 0x0B,
  kNormalSize = 0x0C,
  kDoubleHeight = 0x0D,
  kMosaicBlack = 0x10,
  kMosaicWhite = 0x17,
  kConceal = 0x18,
  kContiguous = 0x19,
  kSeparated = 0x1A,
  kBlackBackground = 0x1C,
  kNewBackground = 0x1D,
  kHold = 0x1E,
  kRelease = 0x1F,
};

// Bit n set: code n is set-after.  0x00-0x07, 0x0A, 0x0B, 0x0E, 0x0F,
// 0x10-0x17, 0x1B, 0x1F.
constexpr uint32_t kSetAfterCodes = 0x000000FF | 1u << 0x0A | 1u << 0x0B | 1u << 0x0E | 1u << 0x0F |
                                    0x00FF0000 | 1u << 0x1B | 1u << 0x1F;

}  // namespace

// All other fields keep their AttributeState defaults: alphanumeric, contiguous, and no hold,
// flash, box, conceal or double height.
AttributeState RowStartAttributes(const RenderSettings& settings) {
  AttributeState state;
  state.text = settings.foreground;
  state.background = settings.background;
  return state;
}

// The range test comes first, so the shift stays within the 32-bit mask. Example: 0x0B reads bit
// 11, which is set, so it is set-after; 0x0C is not.
bool IsSetAfter(int code) { return code >= 0 && code < kFirstCharacterCode && (kSetAfterCodes >> code & 1); }

void ApplyAttribute(AttributeState& state, int code, const RenderSettings& settings) {
  const bool colours = !settings.monochrome;
  // Alpha colours, alpha black 0x00 included. Under monochrome the colour is kept, but the mode
  // still switches to alphanumeric.
  if (code <= kAlphaWhite) {
    if (colours) state.text = kTeletextColours[static_cast<size_t>(code)];
    state.mosaic = false;
    return;
  }
  // Mosaic colours 0x11-0x17; 0x10 falls through to the switch and has no effect. Example: 0x12
  // gives index 2, green 0x00FF00.
  if (code > kMosaicBlack && code <= kMosaicWhite) {
    if (colours) state.text = kTeletextColours[static_cast<size_t>(code - kMosaicBlack)];
    state.mosaic = true;
    return;
  }
  switch (code) {
    case kFlash: state.flash = true; break;
    case kSteady: state.flash = false; break;
    case kEndBox: state.boxed = false; break;
    case kStartBox: state.boxed = true; break;
    case kNormalSize: state.doubleHeight = false; break;
    case kDoubleHeight: state.doubleHeight = true; break;
    // Once set, concealment stays on for the rest of the row; with reveal on, it is never set.
    case kConceal: state.concealed = state.concealed || !settings.reveal; break;
    case kContiguous: state.contiguous = true; break;
    case kSeparated: state.contiguous = false; break;
    case kBlackBackground:
      // Restores the row-start background from the settings, not a literal black.
      if (colours) state.background = settings.background;
      break;
    case kNewBackground:
      // The background takes the current text colour. Example: after 0x01 (red, 0x0000FF), code
      // 0x1D turns the background red.
      if (colours) state.background = state.text;
      break;
    case kHold: state.hold = true; break;
    case kRelease: state.hold = false; break;
    default: break;  // shift out, shift in, mosaic black, escape: no effect here
  }
}

}  // namespace ttx

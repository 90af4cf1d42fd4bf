// Subpage arrival and the page-number field.
#include "PageWindowRules.h"

#include <algorithm>

namespace ttx {

// Any sign that the user is working with the page (a selection, a pressed left button, or the
// mouse over a link) ignores the arrival before any other flag is read.
SubPageArrivalAction DecideSubPageArrival(const SubPageArrivalState& state, uint8_t arrivedSubPage) {
  if (state.selectionExists || state.leftButtonDown || state.mouseOverLink)
    return SubPageArrivalAction::Ignore;
  // Arrivals are followed when the live page is not shown, or when auto subpages or full screen is
  // on and the user is not navigating.
  const bool follow = !state.livePageShown || (state.autoSubPages && !state.userNavigating) ||
                      (state.fullScreen && !state.userNavigating);
  if (follow)
    return arrivedSubPage == state.shownSubPage ? SubPageArrivalAction::Refresh
                                                : SubPageArrivalAction::ShowArrived;
  // When not following, a keyboard-selected link ignores the arrival; otherwise the shown subpage
  // is fetched again.
  return state.keyboardLinkSelected ? SubPageArrivalAction::Ignore : SubPageArrivalAction::Refresh;
}

PageNumberField MakePageNumberField(const PageAddress& address, const std::string& entryDigits,
                                    bool pageMissing) {
  PageNumberField field;
  // The field is highlighted while digits are being typed or when the page is missing.
  field.highlighted = pageMissing || !entryDigits.empty();
  // With nothing typed, the form keeps its Address default.
  if (entryDigits.empty()) {
    field.magazine = DisplayMagazine(address.Magazine);
    field.page = address.Page;
    return field;
  }
  // Any text beyond two characters is dropped; exactly one character gives OneDigit, anything
  // longer TwoDigits. magazine and page keep their defaults.
  field.digits = entryDigits.substr(0, 2);
  field.form = field.digits.size() == 1 ? PageNumberField::Form::OneDigit : PageNumberField::Form::TwoDigits;
  return field;
}

namespace {

constexpr int32_t kGridColumns = 39;
constexpr int32_t kGridRows = 25;
constexpr int32_t kFieldColumns = 4;
constexpr int32_t kColumnsBeforeClock = 32;

// Requires at least one pixel per cell of the 39 x 25 grid.
bool Drawable(int32_t width, int32_t height) { return width >= kGridColumns && height >= kGridRows; }

}  // namespace

PixelRect PageNumberFieldRect(int32_t width, int32_t height) {
  if (!Drawable(width, height)) return {};
  // Example: a 400 x 500 image has a base cell of 400 / 39 = 10 by 500 / 25 = 20, so the field is
  // 40 x 20.
  return {0, 0, kFieldColumns * (width / kGridColumns), height / kGridRows};
}

PixelRect LiveClockRect(int32_t width, int32_t height) {
  if (!Drawable(width, height)) return {};
  // The first (width mod 39) columns are a pixel wider than the base.
  const int32_t left = kColumnsBeforeClock * (width / kGridColumns) + std::min(width % kGridColumns, kColumnsBeforeClock);
  return {left, 0, width, height / kGridRows};
}

}  // namespace ttx

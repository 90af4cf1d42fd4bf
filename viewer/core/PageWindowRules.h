// Decisions of the page window that need no window: what a newly received
// subpage does, and what the page-number field shows.  Portable; the
// window gathers the state, asks here and carries the answer out.
#pragma once

#include <string>

#include "PageAddress.h"
#include "PageCanvas.h"

namespace ttx {

// What the window knows when the server reports a changed subpage.
struct SubPageArrivalState {
  bool selectionExists = false;
  bool leftButtonDown = false;
  bool mouseOverLink = false;
  bool livePageShown = false;
  bool autoSubPages = false;
  bool fullScreen = false;
  bool userNavigating = false;
  bool keyboardLinkSelected = false;
  uint8_t shownSubPage = 0;
};

enum class SubPageArrivalAction {
  Ignore,        // the user is busy with the page on screen
  Refresh,       // fetch the shown subpage again
  ShowArrived,   // switch to the subpage that arrived
};

SubPageArrivalAction DecideSubPageArrival(const SubPageArrivalState& state, uint8_t arrivedSubPage);

// The page-number field at the top-left corner of the page: the address
// ("P100") or the digits typed so far ("P1--", "P12-").  Each form has a
// text in the string table; `Form` names which one the window formats.
struct PageNumberField {
  enum class Form { Address, OneDigit, TwoDigits };
  Form form = Form::Address;
  int magazine = 8;    // Address: the magazine as read (8 for 0)
  int page = 0;        // Address: the page's two BCD digits
  std::string digits;  // OneDigit, TwoDigits: the typed digits
  bool highlighted = false;  // green: digits being typed, or the page is missing
};

// `entryDigits` holds at most two digits here (a third one completes the
// number, which the window then shows); any longer text is cut to two.
PageNumberField MakePageNumberField(const PageAddress& address, const std::string& entryDigits,
                                    bool pageMissing);

// Where the page window draws over its page image of width x height pixels
// (the client area less the margins), in pixels from the image's origin.
// Base sizes are those of the 39 x 25 page grid.  Both are empty for an
// image too small for one pixel per cell.
//
// The page-number field: 4 base columns by one base row at the origin.
PixelRect PageNumberFieldRect(int32_t width, int32_t height);
// The live clock, header columns 35-41: it starts after 32 base columns
// and the grid's extra pixels among them, and runs to the right edge.
PixelRect LiveClockRect(int32_t width, int32_t height);

}  // namespace ttx

// The test sibling's control messages: what a test asks of a running
// familysibling through its "QorFamily" window.  Sent with SendMessage;
// each answers as noted.
#pragma once

#include <windows.h>

namespace ttxtest {

// Announce this sibling to the other family windows as a starting member
// does; answers the number of windows that answered.
inline constexpr UINT kSiblingAnnounce = WM_APP + 1;
// Send WM_QOR_KILLYOURSELF with lParam as the target to every family
// window, this one included.
inline constexpr UINT kSiblingSendKill = WM_APP + 2;
// End the program (with the dying notice unless --no-dying-notice).
inline constexpr UINT kSiblingExit = WM_APP + 3;
// Send WM_QOR_FAMILYAPPDYING with wParam = lParam to the other family
// windows, without ending; answers the number of windows that answered.
inline constexpr UINT kSiblingSendDying = WM_APP + 4;

}  // namespace ttxtest

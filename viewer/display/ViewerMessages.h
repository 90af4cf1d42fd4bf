// The registered messages that only the viewer's windows exchange: the
// page window tells its frame that the page changed and asks it to enter
// or leave full screen.  Registered by name like the shared WM_TT_* ones.
#pragma once

#include <windows.h>

namespace ttx::display {

struct ViewerMessages {
  UINT WindowChanged;
  UINT EnterFullScreen;
  UINT CancelFullScreen;

  // The numbers of this process, registered on first use.
  static const ViewerMessages& Get();
};

}  // namespace ttx::display

// Registration of the viewer's own WM_TT_* message names.
#include "ViewerMessages.h"

namespace ttx::display {

const ViewerMessages& ViewerMessages::Get() {
  static const ViewerMessages messages{RegisterWindowMessageW(L"WM_TT_WINDOWCHANGED"),
                                       RegisterWindowMessageW(L"WM_TT_ENTERFULLSCREEN"),
                                       RegisterWindowMessageW(L"WM_TT_CANCELFULLSCREEN")};
  return messages;
}

}  // namespace ttx::display

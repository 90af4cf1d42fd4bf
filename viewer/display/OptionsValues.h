// OptionsValues: what the "Teletext Options" dialog shows and edits; the
// page window fills it from its settings and takes it back on OK.
#pragma once

#include <string>

namespace ttx::viewer {

struct OptionsValues {
  std::wstring fontName;
  // The "Sub Pages" radio group: 0 = step through sub pages manually,
  // 1 = show them as they are received.
  int subPagesIndex = 1;
  bool alternateCharacterSet = false;
  bool syncOnStart = false;
  bool liveTime = true;
};

}  // namespace ttx::viewer

// CCommandRouter: the order in which command targets see a command, and the
// enable/check state of menu items from the same order.
#pragma once

#include <windows.h>

#include <vector>

#include "CommandTarget.h"

namespace ttx::ui {

class CCommandRouter {
 public:
  // Targets are asked in the order added (frame, page window, favourites
  // manager, application).  The router does not own them; a target MUST be
  // removed before it is destroyed.
  void Add(ICommandTarget& target);
  void Remove(ICommandTarget& target);

  // Offers the command to each target until one takes it; false when none did.
  bool Route(UINT id) const;

  // The first answer of a target that takes the command.  A command no
  // target takes is disabled: choosing it would do nothing.
  CommandState QueryState(UINT id) const;

  // Greys and checks the items of a menu that is about to open (its own
  // items; submenus are updated when they open).
  void UpdateMenu(HMENU menu) const;

 private:
  std::vector<ICommandTarget*> m_targets;
};

}  // namespace ttx::ui

#include "CommandRouter.h"

#include <algorithm>

namespace ttx::ui {

void CCommandRouter::Add(ICommandTarget& target) { m_targets.push_back(&target); }

void CCommandRouter::Remove(ICommandTarget& target) {
  m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), &target), m_targets.end());
}

bool CCommandRouter::Route(UINT id) const {
  // A target may add or remove targets while it runs a command: walk a copy.
  const std::vector<ICommandTarget*> targets = m_targets;
  return std::any_of(targets.begin(), targets.end(),
                     [id](ICommandTarget* target) { return target->HandleCommand(id); });
}

CommandState CCommandRouter::QueryState(UINT id) const {
  for (ICommandTarget* target : m_targets) {
    if (std::optional<CommandState> state = target->QueryCommandState(id)) return *state;
  }
  return CommandState::Enable(false);
}

void CCommandRouter::UpdateMenu(HMENU menu) const {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    const UINT id = GetMenuItemID(menu, position);
    // Separators have id 0 and submenus -1: neither carries a command.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    const CommandState state = QueryState(id);
    EnableMenuItem(menu, position, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, position, MF_BYPOSITION | (state.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

}  // namespace ttx::ui

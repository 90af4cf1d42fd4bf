// The favourites as owner-drawn menu items: pages as commands 24001
// onwards that carry their node as item data, folders with pages as
// pop-up menus, empty folders left out.  The root's children go straight
// into the given menu after a separator.  The nodes MUST outlive the menu
// items: the menu is rebuilt whenever the tree is.
#pragma once

#include <windows.h>

#include "FavoriteFolder.h"

namespace ttx::shell {

// Appends `node` to `menu`; `counter` numbers the items (0 for the root)
// and grows by one for each item appended.  Pages whose command would pass
// 25000 are left out.
void AppendToMenu(CFavoriteItem& node, HMENU menu, UINT& counter);

// The node of the menu item of command `id` in `menu` or its submenus;
// null when there is none.
CFavoriteItem* FindMenuItemNode(HMENU menu, UINT id);

// The size of a node's item: its name in the menu font, 20 pixels wider,
// at least 18 pixels high.
void MeasureItem(const CFavoriteItem& node, MEASUREITEMSTRUCT& item);
// Draws a node's item: the page or folder icon and its name, highlighted
// when selected.
void DrawItem(const CFavoriteItem& node, const DRAWITEMSTRUCT& item);

}  // namespace ttx::shell

// The menus the teletext frame fills at run time: the "Fast Text" submenu
// of the View menu with the shown page's FastText links, and the toolbar's
// drop-down menus of history entries and of fonts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "PageAddress.h"

namespace ttx::display {

// The View menu's position in the menu bar and the "Fast Text" submenu's
// position in the View menu.
inline constexpr int kViewMenuPosition = 1;
inline constexpr int kFastTextMenuPosition = 4;
// The Go menu's position in the menu bar and the "Channels" submenu's in it.
inline constexpr int kGoMenuPosition = 2;
inline constexpr int kChannelsMenuPosition = 15;
// The Favorites menu's position in the menu bar, and where its list of
// favourites starts (after Add to Favorites and Organize Favorites).
inline constexpr int kFavoritesMenuPosition = 3;
inline constexpr int kFirstFavoritePosition = 2;

// Replaces the items of the "Fast Text" submenu of `menuBar` (menu 19) with
// `captions` as commands 161 onwards (at most four), and greys the submenu
// when there are none.  A menu bar without the submenu is left alone.
void FillFastTextMenu(HMENU menuBar, const std::vector<std::wstring>& captions);

// "Page: 123 Sub Page: 2": a history entry as its menu item reads.
std::wstring HistoryEntryText(const PageAddress& entry);

// A pop-up menu of history entries, nearest first, as commands 196 onwards
// (at most ten); null when it cannot be made.  The caller destroys it.
HMENU CreateHistoryMenu(const std::vector<PageAddress>& entries);

// A pop-up menu of font families as commands 150 onwards (at most eleven);
// null when it cannot be made.  The caller destroys it.
HMENU CreateFontMenu(const std::vector<std::wstring>& families);

// Opens `menu` below `button` (screen coordinates) for `owner` and returns
// the command chosen, 0 for none.  The command is returned, not sent.
UINT TrackDropDownMenu(HMENU menu, const RECT& button, HWND owner);

}  // namespace ttx::display

// CFavoriteManager: the person's favourite pages, a folder tree kept in the
// per-user registry under the key
// "Software\Velmor Tessaline\Teletext Pagoran\Favorites".  It loads the
// tree when the page window is made, runs the Add Favorite and Organize
// Favorites dialogs, saves the whole tree back after every change and
// lists it in the page window's Favorites menu, whose items (commands
// 24001-25000) go to their pages.
//
// The tree in memory is the working copy: Save deletes the registry key
// and writes the tree again; after each dialog the tree is read back, so
// its order becomes the registry's (pages before folders).  Registry write
// failures are ignored, a missing key is an empty tree.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "CommandTarget.h"
#include "FavoriteFolder.h"

namespace ttx::shell {

class CFavoriteManager final : public ui::ICommandTarget {
 public:
  // `owner` (the page window) is sent to the pages of the menu's items; it
  // MUST outlive the manager.
  explicit CFavoriteManager(HWND owner);
  CFavoriteManager(const CFavoriteManager&) = delete;
  CFavoriteManager& operator=(const CFavoriteManager&) = delete;
  ~CFavoriteManager();

  void Load();
  void Save() const;

  // Adds the page at `address` (a favourite's address, FavoriteAddress)
  // where the person chooses, through the Add Favorite dialog over `parent`.
  void AddFavorite(HWND parent, const PageAddress& address);
  // The Organize Favorites dialog over `parent`, the teletext frame, which
  // Go sends to the chosen page.
  void Organize(HWND parent);

  // Replaces the items of `menu` from `firstPosition` on with the tree:
  // a separator, then its pages and folders.  Nothing is appended for an
  // empty tree.
  void RebuildMenu(HMENU menu, int firstPosition);

  // The owner-drawn items of the favourites menu; false for other items.
  bool OnMeasureItem(MEASUREITEMSTRUCT& item) const;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) const;

  // The menu's commands: posts WM_TT_GOTOPAGE with the item's page to the owner.
  bool HandleCommand(UINT id) override;
  std::optional<ui::CommandState> QueryCommandState(UINT id) override;

  const CFavoriteFolder& Root() const { return m_root; }

 private:
  // The node of a menu item's data, when it is one of this tree's.
  const CFavoriteItem* MenuNode(UINT controlType, ULONG_PTR data) const;

  HWND m_owner;
  CFavoriteFolder m_root;
  HIMAGELIST m_images;
};

}  // namespace ttx::shell

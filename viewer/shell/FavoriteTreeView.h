// CFavoriteTreeView: a tree control of a favourites dialog showing the
// favourites tree, its selection, in-place renaming and the creation of
// subfolders.  Each node remembers its item in the tree that showed it
// last (TreeItem); the dialogs use this view over their tree control.
//
// Folders are sorted among their siblings with the folder images (the root
// its own), pages follow in order with the page image.  A root label is
// never edited; a folder takes only a name the registry can hold as a key.
// While a label is edited its edit control wants every key, so that Enter
// and Escape end the edit instead of closing the dialog; Enter on the tree
// itself is consumed.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "FavoriteFolder.h"

namespace ttx::shell {

class CFavoriteTreeView {
 public:
  // Which nodes a tree offers: `foldersOnly` leaves pages out; `excluded`,
  // when given, is left out with its subtree (a folder being moved).
  struct Filter {
    bool foldersOnly = false;
    const CFavoriteItem* excluded = nullptr;
  };

  CFavoriteTreeView(HWND tree, HIMAGELIST images, CFavoriteFolder& root, Filter filter);
  CFavoriteTreeView(const CFavoriteTreeView&) = delete;
  CFavoriteTreeView& operator=(const CFavoriteTreeView&) = delete;
  ~CFavoriteTreeView();

  // Shows the whole tree with the root expanded and selected.
  void Show();
  // Inserts `node` (with what the filter lets through of its subtree)
  // under `parent`; returns its item.
  HTREEITEM Insert(CFavoriteItem& node, HTREEITEM parent);
  void Select(HTREEITEM item) const;
  // The selected node; the root when nothing is selected.
  CFavoriteItem& SelectedNode() const;
  // The node of the item at the mouse position of the last message; null
  // when it is over no item.
  CFavoriteItem* NodeAtCursor() const;
  void StartRename() const;

  // Runs the Create New Folder dialog over `dialog` for the selected
  // folder: on OK the new folder joins it and the tree below its item, and
  // is selected.  False on Cancel, or when the selection is a page.
  bool CreateSubfolder(HWND dialog);

  // The label-editing notifications of the tree; false for others.
  bool OnNotify(const NMHDR& header, LRESULT& result);

 private:
  static LRESULT CALLBACK KeyboardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
  bool OnBeginLabelEdit(const NMTVDISPINFOW& info);
  bool OnEndLabelEdit(const NMTVDISPINFOW& info);
  static CFavoriteItem* NodeOf(LPARAM data) { return reinterpret_cast<CFavoriteItem*>(data); }

  HWND m_tree;
  CFavoriteFolder& m_root;
  Filter m_filter;
};

}  // namespace ttx::shell

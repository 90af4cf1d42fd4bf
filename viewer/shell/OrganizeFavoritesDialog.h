// COrganizeFavoritesDialog: "Organize Favorites", where folders are
// created and pages and folders renamed, moved to another folder, deleted
// or (pages) gone to.  The buttons follow the selection: Delete, Move and
// Rename need a node other than the root, Go a page, Create Folder a
// folder.  The tree is changed in place; the dialog saves it after a new
// folder and a move, its owner after the dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "Dialog.h"
#include "FavoriteFolder.h"
#include "FavoriteTreeView.h"

namespace ttx::shell {

class COrganizeFavoritesDialog final : public ui::CDialog {
 public:
  // Go posts WM_TT_GOTOPAGE to `goToWindow`; `save` writes the whole tree
  // to the registry.
  COrganizeFavoritesDialog(CFavoriteFolder& root, HIMAGELIST images, HWND goToWindow, std::function<void()> save);

 protected:
  BOOL OnInit() override;
  bool OnButtonClicked(UINT id) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool OnTreeNotify(const NMHDR& header, LRESULT& result);
  void UpdateButtons();
  void CreateFolder();
  void DeleteSelected();
  void MoveSelected();
  void GoTo(const CFavoriteItem& page);

  CFavoriteFolder& m_root;
  HIMAGELIST m_images;
  HWND m_goToWindow;
  std::function<void()> m_save;
  std::unique_ptr<CFavoriteTreeView> m_tree;
};

}  // namespace ttx::shell

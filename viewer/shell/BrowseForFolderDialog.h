// CBrowseForFolderDialog: "Browse For Folder", which picks the folder a
// favourite moves to.  It offers the folders of the tree except the node
// being moved with its subtree: a folder moved into itself or below itself
// would leave the tree with everything in it.  A double click on a folder
// acts as OK.
#pragma once

#include <windows.h>

#include <memory>

#include "Dialog.h"
#include "FavoriteFolder.h"
#include "FavoriteTreeView.h"

namespace ttx::shell {

class CBrowseForFolderDialog final : public ui::CDialog {
 public:
  CBrowseForFolderDialog(CFavoriteFolder& root, HIMAGELIST images, const CFavoriteItem& moving);

  // After OK: the folder chosen (the root when none was).
  CFavoriteFolder& Folder() const { return *m_folder; }

 protected:
  BOOL OnInit() override;
  void OnOK() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CFavoriteFolder& m_root;
  HIMAGELIST m_images;
  const CFavoriteItem& m_moving;
  std::unique_ptr<CFavoriteTreeView> m_tree;
  CFavoriteFolder* m_folder;
};

}  // namespace ttx::shell

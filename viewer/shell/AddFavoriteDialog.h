// CAddFavoriteDialog: "Add Favorite", which names the page on screen and
// picks the folder it goes into.  OK is enabled exactly while the name is
// not empty.  "Create Folder..." adds a folder below the selected one and
// saves the tree at once, so the folder stays even when the dialog is then
// cancelled; folder labels can be renamed in place.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "Dialog.h"
#include "FavoriteFolder.h"
#include "FavoriteTreeView.h"

namespace ttx::shell {

class CAddFavoriteDialog final : public ui::CDialog {
 public:
  // `save` writes the whole tree to the registry.
  CAddFavoriteDialog(CFavoriteFolder& root, HIMAGELIST images, const PageAddress& address,
                     std::function<void()> save);

  // After OK: the name typed and the folder chosen (the root when none was).
  const std::wstring& Name() const { return m_name; }
  CFavoriteFolder& Folder() const { return *m_folder; }

 protected:
  BOOL OnInit() override;
  bool OnCommand(UINT id, UINT code) override;
  void OnOK() override;
  void DoDataExchange(const ui::CDataExchange& exchange) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateFolder();

  CFavoriteFolder& m_root;
  HIMAGELIST m_images;
  std::wstring m_pageText;
  std::function<void()> m_save;
  std::unique_ptr<CFavoriteTreeView> m_tree;
  std::wstring m_name;
  CFavoriteFolder* m_folder;
};

}  // namespace ttx::shell

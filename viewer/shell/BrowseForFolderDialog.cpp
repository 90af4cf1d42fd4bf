// The Browse For Folder dialog of Move to Folder.
#include "BrowseForFolderDialog.h"

#include "ViewerIds.h"

namespace ttx::shell {

CBrowseForFolderDialog::CBrowseForFolderDialog(CFavoriteFolder& root, HIMAGELIST images, const CFavoriteItem& moving)
    : CDialog(IDD_BROWSE_FOR_FOLDER), m_root(root), m_images(images), m_moving(moving), m_folder(&root) {}

BOOL CBrowseForFolderDialog::OnInit() {
  m_tree = std::make_unique<CFavoriteTreeView>(Item(IDC_FAVORITE_TREE), m_images, m_root,
                                               CFavoriteTreeView::Filter{true, &m_moving});
  m_tree->Show();
  return CDialog::OnInit();
}

void CBrowseForFolderDialog::OnOK() {
  CFavoriteItem& selected = m_tree->SelectedNode();
  m_folder = selected.IsFolder() ? &static_cast<CFavoriteFolder&>(selected) : &m_root;
  // The tree offers no folder that cannot take the node; the rule holds
  // here as well, whatever the selection.
  if (!CanMoveInto(m_moving, *m_folder)) return;
  CDialog::OnOK();
}

INT_PTR CBrowseForFolderDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY || !m_tree) return CDialog::OnMessage(message, wParam, lParam);
  const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
  if (header.idFrom == IDC_FAVORITE_TREE && header.code == NM_DBLCLK && m_tree->NodeAtCursor()) {
    OnOK();
    SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  return CDialog::OnMessage(message, wParam, lParam);
}

}  // namespace ttx::shell

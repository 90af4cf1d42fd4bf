// The Add Favorite dialog.
#include "AddFavoriteDialog.h"

#include "ViewerIds.h"

namespace ttx::shell {

// Keeps a reference to `root`, which must outlive the dialog. `m_folder` starts at the root so
// that `Folder()` never dangles. The page text is formatted once, here, from `address`.
CAddFavoriteDialog::CAddFavoriteDialog(CFavoriteFolder& root, HIMAGELIST images, const PageAddress& address,
                                       std::function<void()> save)
    : CDialog(IDD_ADD_FAVORITE),
      m_root(root),
      m_images(images),
      m_pageText(FavoritePageText(address)),
      m_save(std::move(save)),
      m_folder(&root) {}

BOOL CAddFavoriteDialog::OnInit() {
  // The tree is built only now because `Item` needs the dialog's window. It passes no node to hold
  // back, unlike Browse For Folder, which passes the node being moved.
  m_tree = std::make_unique<CFavoriteTreeView>(Item(IDC_FAVORITE_CREATE_IN), m_images, m_root,
                                               CFavoriteTreeView::Filter{true, nullptr});
  m_tree->Show();
  // OK starts disabled because the name field starts empty. EN_CHANGE enables it later.
  EnableWindow(Item(IDOK), FALSE);
  return CDialog::OnInit();
}

void CAddFavoriteDialog::DoDataExchange(const ui::CDataExchange& exchange) {
  exchange.Text(IDC_FAVORITE_PAGE, m_pageText);
  exchange.Text(IDC_FAVORITE_NAME, m_name);
}

bool CAddFavoriteDialog::OnCommand(UINT id, UINT code) {
  if (id == IDC_FAVORITE_NAME && code == EN_CHANGE) {
    // Reads the length from the control itself: `m_name` is filled only by data exchange.
    EnableWindow(Item(IDOK), GetWindowTextLengthW(Item(IDC_FAVORITE_NAME)) > 0);
    return true;
  }
  if (id == IDC_FAVORITE_CREATE_FOLDER && code == BN_CLICKED) {
    CreateFolder();
    return true;
  }
  return CDialog::OnCommand(id, code);
}

void CAddFavoriteDialog::CreateFolder() {
  // Saves only when a folder was actually made. The dialog edits the shared tree, so a cancel
  // afterwards keeps the folder.
  if (m_tree->CreateSubfolder(Hwnd())) m_save();
}

void CAddFavoriteDialog::OnOK() {
  // Enter reaches OK only with a name: the button is disabled without one.
  if (!IsWindowEnabled(Item(IDOK))) return;
  CFavoriteItem& selected = m_tree->SelectedNode();
  // When a page or nothing folder-like is selected, the favourite goes to the root, not to the
  // page's parent folder.
  m_folder = selected.IsFolder() ? &static_cast<CFavoriteFolder&>(selected) : &m_root;
  CDialog::OnOK();
}

INT_PTR CAddFavoriteDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The tree sees each notification first. When it handles one, its result has to go through
  // DWLP_MSGRESULT, because a dialog procedure's return value only says "handled".
  if (message != WM_NOTIFY || !m_tree || !m_tree->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result))
    return CDialog::OnMessage(message, wParam, lParam);
  SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace ttx::shell

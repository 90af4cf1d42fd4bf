// The Organize Favorites dialog.
#include "OrganizeFavoritesDialog.h"

#include "BrowseForFolderDialog.h"
#include "ResourceString.h"
#include "TtMessages.h"
#include "ViewerIds.h"

namespace ttx::shell {

// m_tree is created in OnInit, once the controls exist, and OnMessage checks it for null before
// passing notifications on.
COrganizeFavoritesDialog::COrganizeFavoritesDialog(CFavoriteFolder& root, HIMAGELIST images, HWND goToWindow,
                                                   std::function<void()> save)
    : CDialog(IDD_ORGANIZE_FAVORITES), m_root(root), m_images(images), m_goToWindow(goToWindow), m_save(std::move(save)) {}

BOOL COrganizeFavoritesDialog::OnInit() {
  // These four buttons start disabled, and UpdateButtons sets them whenever the tree reports a
  // selection change.
  for (int id : {IDC_FAVORITE_DELETE, IDC_FAVORITE_MOVE, IDC_FAVORITE_RENAME, IDC_FAVORITE_GO})
    EnableWindow(Item(id), FALSE);
  m_tree = std::make_unique<CFavoriteTreeView>(Item(IDC_FAVORITE_TREE), m_images, m_root, CFavoriteTreeView::Filter{});
  m_tree->Show();
  return CDialog::OnInit();
}

void COrganizeFavoritesDialog::UpdateButtons() {
  const CFavoriteItem& selected = m_tree->SelectedNode();
  // The root is the only node that can never be deleted, moved or renamed.
  const bool notRoot = &selected != &m_root;
  EnableWindow(Item(IDC_FAVORITE_DELETE), notRoot);
  EnableWindow(Item(IDC_FAVORITE_MOVE), notRoot);
  EnableWindow(Item(IDC_FAVORITE_RENAME), notRoot);
  EnableWindow(Item(IDC_FAVORITE_GO), !selected.IsFolder());
  EnableWindow(Item(IDC_FAVORITE_CREATE_FOLDER), selected.IsFolder());
}

bool COrganizeFavoritesDialog::OnButtonClicked(UINT id) {
  switch (id) {
    case IDC_FAVORITE_CREATE_FOLDER:
      CreateFolder();
      return true;
    case IDC_FAVORITE_RENAME:
      if (&m_tree->SelectedNode() != &m_root) m_tree->StartRename();
      return true;
    case IDC_FAVORITE_DELETE:
      DeleteSelected();
      return true;
    case IDC_FAVORITE_MOVE:
      MoveSelected();
      return true;
    case IDC_FAVORITE_GO:
      if (const CFavoriteItem& selected = m_tree->SelectedNode(); !selected.IsFolder()) GoTo(selected);
      return true;
    default:
      return CDialog::OnButtonClicked(id);
  }
}

void COrganizeFavoritesDialog::CreateFolder() {
  // The tree is saved only when a folder was actually added.
  if (m_tree->CreateSubfolder(Hwnd())) m_save();
}

void COrganizeFavoritesDialog::DeleteSelected() {
  CFavoriteItem& selected = m_tree->SelectedNode();
  // A node without a parent cannot be removed from one.
  if (&selected == &m_root || !selected.Parent()) return;
  const std::wstring question = ui::LoadResourceString(IDS_CONFIRM_DELETE_FAVORITE);
  const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
  if (MessageBoxW(Hwnd(), question.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // RemoveChild hands back ownership, and `removed` keeps the node alive until the end of this
  // function, long enough to read its tree item.
  const std::unique_ptr<CFavoriteItem> removed = selected.Parent()->RemoveChild(selected);
  TreeView_DeleteItem(Item(IDC_FAVORITE_TREE), static_cast<HTREEITEM>(removed->TreeItem()));
}

void COrganizeFavoritesDialog::MoveSelected() {
  CFavoriteItem& selected = m_tree->SelectedNode();
  if (&selected == &m_root || !selected.Parent()) return;
  // The browse tree gives the nodes its own items for a while.
  m_root.SaveTreeItems();
  CBrowseForFolderDialog browse(m_root, m_images, selected);
  const INT_PTR chosen = browse.DoModal(Hwnd());
  // The items are restored before TreeItem is read again, so the deletion and the Insert below use
  // this dialog's control.
  m_root.RestoreTreeItems();
  // Cancel, or a target that CanMoveInto rejects, leaves the tree untouched.
  if (chosen != IDOK || !CanMoveInto(selected, browse.Folder())) return;
  std::unique_ptr<CFavoriteItem> moving = selected.Parent()->RemoveChild(selected);
  TreeView_DeleteItem(Item(IDC_FAVORITE_TREE), static_cast<HTREEITEM>(moving->TreeItem()));
  CFavoriteFolder& target = browse.Folder();
  // The moved node keeps its subtree, and Insert's recursion shows it all again under the target's
  // item.
  CFavoriteItem& moved = target.AddChild(std::move(moving));
  const HTREEITEM item = m_tree->Insert(moved, static_cast<HTREEITEM>(target.TreeItem()));
  m_save();
  m_tree->Select(item);
}

void COrganizeFavoritesDialog::GoTo(const CFavoriteItem& page) {
  // The packed page address goes in wParam; the message is posted, so the dialog closes before the
  // owner handles it.
  PostMessageW(m_goToWindow, TtMessages::Get().GotoPage, page.PackedAddress(), 0);
  CDialog::OnOK();
}

INT_PTR COrganizeFavoritesDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Only WM_NOTIFY messages the tree handling answers are taken here; everything else, including
  // notifications before OnInit creates m_tree, goes to the base dialog.
  if (message != WM_NOTIFY || !m_tree || !OnTreeNotify(*reinterpret_cast<const NMHDR*>(lParam), result))
    return CDialog::OnMessage(message, wParam, lParam);
  // A dialog procedure returns a notification's result through DWLP_MSGRESULT and returns TRUE to
  // mark the message handled.
  SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, result);
  return TRUE;
}

bool COrganizeFavoritesDialog::OnTreeNotify(const NMHDR& header, LRESULT& result) {
  if (m_tree->OnNotify(header, result)) return true;
  if (header.idFrom != IDC_FAVORITE_TREE) return false;
  switch (header.code) {
    case TVN_SELCHANGEDW:
      UpdateButtons();
      // Returning false lets the selection change still reach the base dialog.
      return false;
    case NM_DBLCLK:
      // A page is gone to; a folder opens or closes as the tree does it.
      if (const CFavoriteItem* node = m_tree->NodeAtCursor(); node && !node->IsFolder()) {
        GoTo(*node);
        // TRUE stops the tree's default double-click handling for a page.
        result = TRUE;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace ttx::shell

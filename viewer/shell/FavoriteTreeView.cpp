// A favourites dialog's tree control.
#include "FavoriteTreeView.h"

#include <windowsx.h>

#include "CreateFolderDialog.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

// These are indices into the image list given to the constructor, whose images must be in this
// order.
enum Image : int { kFolderImage = 0, kOpenFolderImage = 1, kRootImage = 2, kPageImage = 3 };
// The subclass IDs let KeyboardProc tell the tree from a label's edit control.
enum Subclass : UINT_PTR { kTreeSubclass = 1, kEditSubclass = 2 };

// The registry's longest value name: a page's label cannot grow past it.
constexpr WPARAM kMaxPageNameLength = 16383;

// WM_GETDLGCODE carries a MSG pointer only when the dialog manager checks a key message; otherwise
// lParam is null and the result is false.
bool IsEnterKey(LPARAM lParam) {
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) && message->wParam == VK_RETURN;
}

}  // namespace

CFavoriteTreeView::CFavoriteTreeView(HWND tree, HIMAGELIST images, CFavoriteFolder& root, Filter filter)
    : m_tree(tree), m_root(root), m_filter(filter) {
  // The subclass lasts until the view is destroyed or the tree gets WM_NCDESTROY, whichever comes
  // first.
  TreeView_SetImageList(m_tree, images, TVSIL_NORMAL);
  SetWindowSubclass(m_tree, KeyboardProc, kTreeSubclass, 0);
}

CFavoriteTreeView::~CFavoriteTreeView() { RemoveWindowSubclass(m_tree, KeyboardProc, kTreeSubclass); }

void CFavoriteTreeView::Show() {
  // Everything is rebuilt, so after Show the TreeItem handles of all shown nodes point into this
  // control.
  TreeView_DeleteAllItems(m_tree);
  const HTREEITEM root = Insert(m_root, TVI_ROOT);
  TreeView_Expand(m_tree, root, TVE_EXPAND);
  Select(root);
}

HTREEITEM CFavoriteTreeView::Insert(CFavoriteItem& node, HTREEITEM parent) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // The control copies the text, so the pointer into the node's name only needs to live through
  // the call.
  insert.item.pszText = const_cast<wchar_t*>(node.Name().c_str());
  // lParam carries the node pointer that SelectedNode, NodeAtCursor and the label handlers read
  // back, so the node must outlive the item.
  insert.item.lParam = reinterpret_cast<LPARAM>(&node);
  if (node.IsFolder()) {
    const bool root = parent == TVI_ROOT;
    // Folders are inserted sorted by label, while pages are appended in the tree's own order.
    insert.hInsertAfter = TVI_SORT;
    insert.item.iImage = root ? kRootImage : kFolderImage;
    insert.item.iSelectedImage = root ? kRootImage : kOpenFolderImage;
  } else {
    insert.hInsertAfter = TVI_LAST;
    insert.item.iImage = insert.item.iSelectedImage = kPageImage;
  }
  const HTREEITEM item = TreeView_InsertItem(m_tree, &insert);
  // Each node records its item here; CreateSubfolder and the dialogs later insert under a folder
  // through this handle.
  node.SetTreeItem(item);
  if (!node.IsFolder()) return item;
  for (const std::unique_ptr<CFavoriteItem>& child : static_cast<CFavoriteFolder&>(node).Children()) {
    // Skipping a child also skips its whole subtree, since Insert is never called for it.
    if (child.get() == m_filter.excluded || (m_filter.foldersOnly && !child->IsFolder())) continue;
    Insert(*child, item);
  }
  return item;
}

void CFavoriteTreeView::Select(HTREEITEM item) const {
  TreeView_SelectItem(m_tree, item);
  TreeView_EnsureVisible(m_tree, item);
}

CFavoriteItem& CFavoriteTreeView::SelectedNode() const {
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = TreeView_GetSelection(m_tree);
  // Without a selection, or when the item cannot be read, the root is returned, so callers always
  // get a node.
  if (!item.hItem || !TreeView_GetItem(m_tree, &item) || !item.lParam) return m_root;
  return *NodeOf(item.lParam);
}

CFavoriteItem* CFavoriteTreeView::NodeAtCursor() const {
  // GetMessagePos gives the screen position of the last message retrieved, which during a click
  // notification is where the click was, not where the cursor is now.
  const DWORD position = GetMessagePos();
  TVHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  ScreenToClient(m_tree, &hit.pt);
  // Only a hit on an item's icon or label counts; a hit on the indent or the expand button gives
  // null.
  if (!TreeView_HitTest(m_tree, &hit) || !(hit.flags & TVHT_ONITEM)) return nullptr;
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = hit.hItem;
  return TreeView_GetItem(m_tree, &item) ? NodeOf(item.lParam) : nullptr;
}

void CFavoriteTreeView::StartRename() const {
  // The tree must have the focus before a label edit can start.
  SetFocus(m_tree);
  TreeView_EditLabel(m_tree, TreeView_GetSelection(m_tree));
}

bool CFavoriteTreeView::CreateSubfolder(HWND dialog) {
  CFavoriteItem& selected = SelectedNode();
  if (!selected.IsFolder()) return false;
  auto& folder = static_cast<CFavoriteFolder&>(selected);
  CCreateFolderDialog create;
  if (create.DoModal(dialog) != IDOK) return false;
  // The node joins the folder in the model first, and then the control under the folder's recorded
  // item.
  CFavoriteItem& added = folder.AddChild(std::make_unique<CFavoriteFolder>(create.Name()));
  Select(Insert(added, static_cast<HTREEITEM>(folder.TreeItem())));
  return true;
}

bool CFavoriteTreeView::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != m_tree) return false;
  const auto& info = reinterpret_cast<const NMTVDISPINFOW&>(header);
  switch (header.code) {
    case TVN_BEGINLABELEDITW:
      // For TVN_BEGINLABELEDIT a TRUE result cancels the edit, so the handler's "allow" is
      // inverted; for TVN_ENDLABELEDIT TRUE keeps the new label.
      result = OnBeginLabelEdit(info) ? FALSE : TRUE;
      return true;
    case TVN_ENDLABELEDITW:
      result = OnEndLabelEdit(info) ? TRUE : FALSE;
      return true;
    default:
      return false;
  }
}

bool CFavoriteTreeView::OnBeginLabelEdit(const NMTVDISPINFOW& info) {
  // The root's label is never editable.
  if (NodeOf(info.item.lParam) == &m_root) return false;
  const HWND edit = TreeView_GetEditControl(m_tree);
  // Without an edit control, the edit goes ahead with no length limit and no subclass.
  if (!edit) return true;
  const bool folder = NodeOf(info.item.lParam)->IsFolder();
  // Folder names get the folder limit, and page labels get the registry's longest value name.
  SendMessageW(edit, EM_LIMITTEXT, folder ? CFavoriteFolder::kMaxNameLength : kMaxPageNameLength, 0);
  // The edit is subclassed so that it asks for Enter and Escape; the WM_NCDESTROY branch below
  // removes the subclass when the edit control goes away.
  SetWindowSubclass(edit, KeyboardProc, kEditSubclass, 0);
  return true;
}

bool CFavoriteTreeView::OnEndLabelEdit(const NMTVDISPINFOW& info) {
  if (!info.item.pszText) return false;  // Escape: the label stays
  CFavoriteItem& node = *NodeOf(info.item.lParam);
  const std::wstring name = info.item.pszText;
  // A folder name the registry cannot hold as a key is refused with a message and the label
  // reverts, while a page accepts any text.
  if (node.IsFolder() && !IsUsableFolderName(name)) {
    // The message is shown over the tree's top-level window, the dialog.
    TellFolderNameUnusable(GetAncestor(m_tree, GA_ROOT));
    return false;
  }
  node.SetName(name);
  return true;
}

LRESULT CALLBACK CFavoriteTreeView::KeyboardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE:
      // The label's edit control takes Enter and Escape itself; the tree
      // takes Enter so that it does not press the dialog's default button.
      if (id == kEditSubclass || IsEnterKey(lParam)) return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wParam, lParam);
      break;
    case WM_NCDESTROY:
      // Removing the subclass here means it never outlives its window; the tree's subclass is also
      // removed by the destructor.
      RemoveWindowSubclass(window, KeyboardProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ttx::shell

// A folder of favourites and its registry key.
#include "FavoriteFolder.h"

#include <algorithm>

namespace ttx {

CFavoriteFolder::CFavoriteFolder(std::wstring name) { SetName(std::move(name)); }

bool CFavoriteFolder::Load(IFavoriteKey& key, const std::wstring& name) { return LoadAtDepth(key, name, 1); }

// Depth starts at 1 from Load and grows by one per subfolder. A key's values are read before its
// subkeys, so pages come before subfolders among the children.
bool CFavoriteFolder::LoadAtDepth(IFavoriteKey& key, const std::wstring& name, size_t depth) {
  SetName(name);
  for (const std::wstring& valueName : key.ValueNames()) {
    auto page = std::make_unique<CFavoriteItem>();
    // A value that is no page is not lost: when it can be read, it is kept raw for Save to write
    // back.
    if (page->Load(key, valueName)) {
      AddChild(std::move(page));
    } else if (std::optional<FavoriteValue> value = key.ReadValue(valueName)) {
      m_otherValues.push_back(std::move(*value));
    }
  }
  // At kMaxDepth the values are still loaded but no subkey is opened, which ends a chain of keys
  // that links back to an ancestor.
  if (depth >= kMaxDepth) return true;
  for (const std::wstring& subkeyName : key.SubkeyNames()) {
    const std::unique_ptr<IFavoriteKey> subkey = key.OpenSubkey(subkeyName);
    // A subkey that cannot be opened is skipped; LoadAtDepth always returns true, so its result is
    // not checked.
    if (!subkey) continue;
    auto folder = std::make_unique<CFavoriteFolder>();
    folder->LoadAtDepth(*subkey, subkeyName, depth + 1);
    AddChild(std::move(folder));
  }
  return true;
}

void CFavoriteFolder::Save(IFavoriteKey& parentKey) const {
  const std::unique_ptr<IFavoriteKey> key = parentKey.CreateSubkey(Name());
  // Without the folder's key nothing is written, neither the kept values nor any child.
  if (!key) return;
  for (const FavoriteValue& value : m_otherValues) key->WriteValue(value);
  // Children write into this folder's key, and a subfolder creates its own subkey beneath it.
  for (const std::unique_ptr<CFavoriteItem>& child : m_children) child->Save(*key);
}

void CFavoriteFolder::SaveTreeItems() {
  CFavoriteItem::SaveTreeItems();
  for (const std::unique_ptr<CFavoriteItem>& child : m_children) child->SaveTreeItems();
}

void CFavoriteFolder::RestoreTreeItems() {
  CFavoriteItem::RestoreTreeItems();
  for (const std::unique_ptr<CFavoriteItem>& child : m_children) child->RestoreTreeItems();
}

CFavoriteItem& CFavoriteFolder::AddChild(std::unique_ptr<CFavoriteItem> node) {
  // The parent must be set before the move, while `node` still holds the pointer.
  node->m_parent = this;
  m_children.push_back(std::move(node));
  return *m_children.back();
}

std::unique_ptr<CFavoriteItem> CFavoriteFolder::RemoveChild(const CFavoriteItem& node) {
  const auto found = std::find_if(m_children.begin(), m_children.end(),
                                  [&node](const std::unique_ptr<CFavoriteItem>& child) { return child.get() == &node; });
  // Only addresses are compared, so a node of another folder gives null.
  if (found == m_children.end()) return nullptr;
  std::unique_ptr<CFavoriteItem> removed = std::move(*found);
  m_children.erase(found);
  // Cleared so that Contains no longer walks from the taken node into this folder.
  removed->m_parent = nullptr;
  return removed;
}

void CFavoriteFolder::Clear() {
  m_children.clear();
  m_otherValues.clear();
}

bool IsUsableFolderName(const std::wstring& name) {
  return !name.empty() && name.size() <= CFavoriteFolder::kMaxNameLength && name.find(L'\\') == std::wstring::npos;
}

bool CanMoveInto(const CFavoriteItem& node, const CFavoriteFolder& target) { return !node.Contains(target); }

bool IsNodeOf(const CFavoriteItem& tree, const void* candidate) {
  if (&tree == candidate) return true;
  if (!tree.IsFolder()) return false;
  for (const std::unique_ptr<CFavoriteItem>& child : static_cast<const CFavoriteFolder&>(tree).Children()) {
    if (IsNodeOf(*child, candidate)) return true;
  }
  return false;
}

}  // namespace ttx

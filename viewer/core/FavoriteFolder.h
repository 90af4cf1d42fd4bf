// CFavoriteFolder: a folder of the favourites tree, kept as a registry key
// named after the folder under its parent folder's key; its pages are
// values of the key and its subfolders subkeys.  Portable.
//
// The tree is the working copy of the registry: Save rewrites a folder's key
// from it.  So that a Save loses nothing a person did not delete, values of
// the key that are no pages (not four bytes) are kept as they were read and
// written back unchanged; they are never shown.  A folder deeper than
// kMaxDepth levels (the Windows registry's own nesting limit) is not loaded:
// only a key that links back to an ancestor reaches it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "FavoriteItem.h"

namespace ttx {

class CFavoriteFolder final : public CFavoriteItem {
 public:
  static constexpr size_t kMaxDepth = 512;
  static constexpr size_t kMaxNameLength = 255;  // characters of a registry key's name

  explicit CFavoriteFolder(std::wstring name = {});

  // Name = `name`; then every value of `key` that is a page becomes a page
  // of the folder, in the key's order, followed by every subkey that can be
  // opened as a subfolder.  Always true.
  bool Load(IFavoriteKey& key, const std::wstring& name) override;
  // Creates (or opens) the subkey of the folder's name in `parentKey` and
  // writes the kept values and every child into it, in order.
  void Save(IFavoriteKey& parentKey) const override;
  bool IsFolder() const override { return true; }
  void SaveTreeItems() override;
  void RestoreTreeItems() override;

  const std::vector<std::unique_ptr<CFavoriteItem>>& Children() const { return m_children; }
  // Appends `node` and becomes its parent; returns it.
  CFavoriteItem& AddChild(std::unique_ptr<CFavoriteItem> node);
  // Takes `node` out of the children without deleting it; null when it is
  // not a child of this folder.
  std::unique_ptr<CFavoriteItem> RemoveChild(const CFavoriteItem& node);
  // Deletes every child with its subtree, and the kept values.
  void Clear();

 private:
  bool LoadAtDepth(IFavoriteKey& key, const std::wstring& name, size_t depth);

  std::vector<std::unique_ptr<CFavoriteItem>> m_children;
  std::vector<FavoriteValue> m_otherValues;
};

// A folder can be a registry key: 1 to 255 characters, no backslash (which
// would make a path of keys).
bool IsUsableFolderName(const std::wstring& name);

// `node` may move into `target`: not into itself nor below itself, where it
// would leave the tree with its subtree.
bool CanMoveInto(const CFavoriteItem& node, const CFavoriteFolder& target);

// `candidate` is `tree` or one of its nodes.  Only addresses are compared,
// `candidate` is never followed: a menu item's data may point at a node that
// has gone.
bool IsNodeOf(const CFavoriteItem& tree, const void* candidate);

}  // namespace ttx

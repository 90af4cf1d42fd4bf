// CFavoriteItem: a favourite page, a named page address kept as a value of
// its folder's registry key; and the base of CFavoriteFolder, a node of the
// favourites tree.  Portable: the tree control's handle of a node is kept
// here as an opaque pointer that only the Windows layer reads.
//
// The value's data is the packed page address (channel, magazine, page,
// subpage from the low byte up; 0xFF = the current station) in four bytes,
// little-endian.  The page file of an address is not stored.
#pragma once

#include <cstdint>
#include <string>

#include "FavoriteKey.h"
#include "PageAddress.h"

namespace ttx {

class CFavoriteFolder;

class CFavoriteItem {
 public:
  // An empty name and the fresh address {-1, 0xFF, 0xFF, 0xFF, empty}.
  CFavoriteItem() = default;
  CFavoriteItem(std::wstring name, const PageAddress& address);
  CFavoriteItem(const CFavoriteItem&) = delete;
  CFavoriteItem& operator=(const CFavoriteItem&) = delete;
  virtual ~CFavoriteItem() = default;

  // Name = `name`, and the address from the value of that name in `key`.
  // False when the value is missing or is not four bytes: it is then no
  // page of ours.  A four-byte value of any type is taken, and written back
  // with its type.
  virtual bool Load(IFavoriteKey& key, const std::wstring& name);
  // Writes the page's value into `key` (its folder's key).  Failures are
  // ignored, as every registry write of the favourites is.
  virtual void Save(IFavoriteKey& key) const;
  virtual bool IsFolder() const { return false; }
  // Keeps `TreeItem` in `SavedTreeItem` while a second tree shows the
  // nodes, and takes it back after.
  virtual void SaveTreeItems() { m_savedTreeItem = m_treeItem; }
  virtual void RestoreTreeItems() { m_treeItem = m_savedTreeItem; }

  const std::wstring& Name() const { return m_name; }
  void SetName(std::wstring name) { m_name = std::move(name); }
  CFavoriteFolder* Parent() const { return m_parent; }
  const PageAddress& Address() const { return m_address; }
  void SetSubPage(uint8_t subPage) { m_address.SubPage = subPage; }
  // The address as WM_TT_GOTOPAGE carries it and the registry stores it.
  uint32_t PackedAddress() const { return PackPageAddress(m_address); }

  void* TreeItem() const { return m_treeItem; }
  void SetTreeItem(void* item) { m_treeItem = item; }

  // True when `node` is this node or lies below it.
  bool Contains(const CFavoriteItem& node) const;

 private:
  friend class CFavoriteFolder;  // sets Parent when it adopts or gives up a node

  std::wstring m_name;
  CFavoriteFolder* m_parent = nullptr;
  void* m_treeItem = nullptr;
  void* m_savedTreeItem = nullptr;
  PageAddress m_address;
  uint32_t m_valueType = kRegistryDword;
};

// "100": the page number as the Add Favorite dialog shows it, magazine 8
// (stored as 0) shown as 8.
std::wstring FavoritePageText(const PageAddress& address);

// The address a favourite of the page on screen keeps: the station being
// watched is stored as "the current station", as page 100 of it is
// 0x000001FF; the subpage is not kept (0), nor a page file's name.
PageAddress FavoriteAddress(const PageAddress& shown, int16_t currentStation);

}  // namespace ttx

// The favourites manager.
#include "FavoriteManager.h"

#include "AddFavoriteDialog.h"
#include "FavoriteMenu.h"
#include "FavoriteRegistryKey.h"
#include "OrganizeFavoritesDialog.h"
#include "ResourceString.h"
#include "TtMessages.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

// `Save` deletes and rewrites the favourites subtree under HKEY_CURRENT_USER at this parent path
// plus the root key name.
constexpr wchar_t kParentPath[] = L"Software\\Velmor Tessaline\\Teletext Pagoran";
constexpr wchar_t kRootKeyName[] = L"Favorites";
std::wstring RootPath() { return std::wstring(kParentPath) + L"\\" + kRootKeyName; }
constexpr COLORREF kMaskColour = RGB(0, 128, 128);
constexpr int kImageSize = 16;

// Folder, open folder, root, page: bitmap 52 with its teal background
// transparent.
HIMAGELIST CreateImages() {
  // ILC_MASK is what lets `ImageList_AddMasked` make the mask colour transparent. Each
  // 16-pixel-wide slice of the bitmap becomes one image, left to right.
  HIMAGELIST images = ImageList_Create(kImageSize, kImageSize, ILC_COLORDDB | ILC_MASK, 0, 0);
  const auto bitmap = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_FAVORITES), IMAGE_BITMAP, 0, 0, 0));
  if (images && bitmap) ImageList_AddMasked(images, bitmap, kMaskColour);
  // The image list keeps its own copy, so the bitmap is freed here, even when the list could not
  // be made.
  if (bitmap) DeleteObject(bitmap);
  return images;
}

}  // namespace

// The root folder's label comes from a resource string. The manager owns the image list and
// destroys it in the destructor.
CFavoriteManager::CFavoriteManager(HWND owner)
    : m_owner(owner), m_root(ui::LoadResourceString(IDS_FAVORITES)), m_images(CreateImages()) {}

CFavoriteManager::~CFavoriteManager() {
  if (m_images) ImageList_Destroy(m_images);
}

void CFavoriteManager::Load() {
  // Clearing first means a missing key leaves an empty tree rather than stale nodes.
  m_root.Clear();
  const std::unique_ptr<CFavoriteRegistryKey> key = CFavoriteRegistryKey::Open(HKEY_CURRENT_USER, RootPath());
  if (key) m_root.Load(*key, kRootKeyName);
}

void CFavoriteManager::Save() const {
  // Deleting the whole subtree first leaves no keys behind for nodes removed in memory. If the
  // parent cannot be created afterwards, nothing is written back.
  RegDeleteTreeW(HKEY_CURRENT_USER, RootPath().c_str());
  if (const std::unique_ptr<CFavoriteRegistryKey> parent = CFavoriteRegistryKey::Create(HKEY_CURRENT_USER, kParentPath))
    m_root.Save(*parent);
}

void CFavoriteManager::AddFavorite(HWND parent, const PageAddress& address) {
  CAddFavoriteDialog dialog(m_root, m_images, address, [this] { Save(); });
  if (dialog.DoModal(parent) != IDOK) return;
  // The chosen folder is the root when none was picked. Saving and then loading makes the
  // in-memory tree match what the registry holds.
  dialog.Folder().AddChild(std::make_unique<CFavoriteItem>(dialog.Name(), address));
  Save();
  Load();
}

void CFavoriteManager::Organize(HWND parent) {
  COrganizeFavoritesDialog dialog(m_root, m_images, parent, [this] { Save(); });
  // The result is ignored: the dialog edits `m_root` in place, so the tree is saved whether it
  // closed with OK or Cancel.
  dialog.DoModal(parent);
  Save();
  Load();
}

void CFavoriteManager::RebuildMenu(HMENU menu, int firstPosition) {
  // Keeps the items before `firstPosition` and removes the rest. It stops when a deletion fails,
  // which would otherwise loop forever.
  while (GetMenuItemCount(menu) > firstPosition) {
    if (!DeleteMenu(menu, static_cast<UINT>(firstPosition), MF_BYPOSITION)) return;
  }
  UINT counter = 0;
  AppendToMenu(m_root, menu, counter);
}

const CFavoriteItem* CFavoriteManager::MenuNode(UINT controlType, ULONG_PTR data) const {
  const auto* node = reinterpret_cast<const CFavoriteItem*>(data);
  // Item data counts as a node only when it is in the current tree. Stale or foreign data yields
  // null, and the measure and draw handlers then return false for others to handle.
  return controlType == ODT_MENU && node && IsNodeOf(m_root, node) ? node : nullptr;
}

bool CFavoriteManager::OnMeasureItem(MEASUREITEMSTRUCT& item) const {
  const CFavoriteItem* node = MenuNode(item.CtlType, item.itemData);
  if (node) MeasureItem(*node, item);
  return node != nullptr;
}

bool CFavoriteManager::OnDrawItem(const DRAWITEMSTRUCT& item) const {
  const CFavoriteItem* node = MenuNode(item.CtlType, item.itemData);
  if (node) DrawItem(*node, item);
  return node != nullptr;
}

bool CFavoriteManager::HandleCommand(UINT id) {
  // Commands outside the favourites range return false and go on to other handlers. Inside the
  // range the command counts as handled even when no node is found.
  if (id < TTX_FAVORITE_COMMAND_FIRST || id > TTX_FAVORITE_COMMAND_LAST) return false;
  const CFavoriteItem* node = FindMenuItemNode(GetMenu(GetParent(m_owner)), id);
  // Posted rather than sent, so the page change runs after the menu command returns. The node's
  // packed address travels in wParam.
  if (node && IsNodeOf(m_root, node)) PostMessageW(m_owner, TtMessages::Get().GotoPage, node->PackedAddress(), 0);
  return true;
}

std::optional<ui::CommandState> CFavoriteManager::QueryCommandState(UINT id) {
  if (id < TTX_FAVORITE_COMMAND_FIRST || id > TTX_FAVORITE_COMMAND_LAST) return std::nullopt;
  // Every command in the favourites range is enabled.
  return ui::CommandState::Enable(true);
}

}  // namespace ttx::shell

// The favourites in a menu.
#include "FavoriteMenu.h"

#include "GdiHandles.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

// The 16-pixel icon sits 2 pixels from the item's left edge, and the name starts at 22, leaving 4
// pixels between icon and text.
constexpr int kIconSize = 16;
constexpr int kIconLeft = 2;
constexpr int kTextLeft = 22;
constexpr int kExtraWidth = 20;
// An item is at least 18 pixels high so that the 16-pixel icon fits, centred with one pixel above
// and below.
constexpr int kMinimumHeight = 18;

// The system's menu font; the GUI font when there is none to be had.
com::CFont CreateMenuFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // When the query fails, lfMenuFont is still zeroed, so it is filled from the stock GUI font
  // instead; every call creates a new font.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof metrics.lfMenuFont, &metrics.lfMenuFont);
  return com::CFont(CreateFontIndirectW(&metrics.lfMenuFont));
}

}  // namespace

void AppendToMenu(CFavoriteItem& node, HMENU menu, UINT& counter) {
  if (!node.IsFolder()) {
    // The counter counts every item appended, the separator and pop-ups included, so page commands
    // are not consecutive per page: under the root the separator takes 0 and the first page gets
    // TTX_FAVORITE_COMMAND_FIRST + 1.
    const UINT id = TTX_FAVORITE_COMMAND_FIRST + counter;
    // The counter is not advanced here, so once the range is used up every later page computes an
    // id that is also too high and is left out too.
    if (id > TTX_FAVORITE_COMMAND_LAST) return;
    // An owner-drawn item takes the node pointer as its item data instead of text;
    // FindMenuItemNode and the draw handlers read it back, so the node must live as long as the
    // menu.
    AppendMenuW(menu, MF_OWNERDRAW, id, reinterpret_cast<const wchar_t*>(&node));
    ++counter;
    return;
  }
  const auto& folder = static_cast<CFavoriteFolder&>(node);
  // An empty folder appends nothing and leaves the counter unchanged.
  if (folder.Children().empty()) return;
  HMENU into = menu;
  // The counter is 0 only on the first call, for the root, whose children go straight into `menu`
  // after a separator rather than into a pop-up.
  if (counter == 0) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  } else {
    // A non-root folder becomes a pop-up; its handle serves as the item's ID, and the submenu is
    // destroyed along with `menu`.
    into = CreatePopupMenu();
    if (!into) return;
    AppendMenuW(menu, MF_POPUP | MF_OWNERDRAW, reinterpret_cast<UINT_PTR>(into), reinterpret_cast<const wchar_t*>(&node));
  }
  ++counter;
  for (const std::unique_ptr<CFavoriteItem>& child : folder.Children()) AppendToMenu(*child, into, counter);
}

CFavoriteItem* FindMenuItemNode(HMENU menu, UINT id) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  // MFT_OWNERDRAW is checked so that ordinary items, whose data is not a node, give null.
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  // By command, the search goes through the submenus too.
  if (!GetMenuItemInfoW(menu, id, FALSE, &info) || !(info.fType & MFT_OWNERDRAW)) return nullptr;
  return reinterpret_cast<CFavoriteItem*>(info.dwItemData);
}

void MeasureItem(const CFavoriteItem& node, MEASUREITEMSTRUCT& item) {
  // The text is measured on the screen DC with the menu font selected, because the measure request
  // carries no DC.
  const com::CWindowDc screen(nullptr);
  const com::CFont font = CreateMenuFont();
  const com::CSelection selectFont(screen.Get(), font.Get());
  SIZE size{};
  GetTextExtentPoint32W(screen.Get(), node.Name().c_str(), static_cast<int>(node.Name().size()), &size);
  item.itemWidth = static_cast<UINT>(size.cx + kExtraWidth);
  // For example, text 15 pixels tall gives a height of 18, and text 20 pixels tall gives 20.
  item.itemHeight = static_cast<UINT>(size.cy > kMinimumHeight ? size.cy : kMinimumHeight);
}

void DrawItem(const CFavoriteItem& node, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const com::CFont font = CreateMenuFont();
  const com::CSelection selectFont(dc, font.Get());
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // The whole rectangle is filled in both states, which erases the old highlight when the
  // selection moves.
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  const COLORREF previousColour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  // When itemID is (UINT)-1, only the background is painted.
  if (item.itemID != static_cast<UINT>(-1)) {
    const UINT iconId = node.IsFolder() ? IDI_FOLDER : IDI_PAGE;
    const auto icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, kIconSize, kIconSize, LR_SHARED));
    // The icon is centred vertically: in an 18-pixel item its top is 1 pixel below the item's top.
    const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kIconSize) / 2;
    if (icon) DrawIconEx(dc, item.rcItem.left + kIconLeft, top, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    RECT text = item.rcItem;
    text.left += kTextLeft;
    DrawTextW(dc, node.Name().c_str(), static_cast<int>(node.Name().size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // The DC's previous background mode and text colour are put back because the DC belongs to the
  // menu.
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColour);
}

}  // namespace ttx::shell

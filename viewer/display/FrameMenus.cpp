// The menus the teletext frame fills at run time.
#include "FrameMenus.h"

#include <algorithm>

#include "ResourceString.h"
#include "ViewerIds.h"

namespace ttx::display {

namespace {

// FastText commands run upward from CmdFastTextRed, one per caption; captions past the fourth are
// dropped.
constexpr size_t kMaxFastTextItems = 4;

// A pop-up menu of `texts` as commands `first` to `last`.
HMENU CreateCommandMenu(const std::vector<std::wstring>& texts, UINT first, UINT last) {
  HMENU menu = CreatePopupMenu();
  // A menu that cannot be created yields null, which CreateHistoryMenu and CreateFontMenu pass
  // straight back to their callers.
  if (!menu) return nullptr;
  // Texts beyond the command range are dropped: history commands 196 to 205 allow ten, so twelve
  // entries give count min(12, 10) = 10.
  const size_t count = std::min<size_t>(texts.size(), last - first + 1);
  for (size_t k = 0; k < count; ++k) AppendMenuW(menu, MF_STRING, first + k, texts[k].c_str());
  return menu;
}

}  // namespace

void FillFastTextMenu(HMENU menuBar, const std::vector<std::wstring>& captions) {
  // Each lookup tolerates a missing menu, so a bar without the View menu or its Fast Text submenu
  // is left unchanged.
  HMENU view = menuBar ? GetSubMenu(menuBar, kViewMenuPosition) : nullptr;
  HMENU fastText = view ? GetSubMenu(view, kFastTextMenuPosition) : nullptr;
  if (!fastText) return;
  while (GetMenuItemCount(fastText) > 0) DeleteMenu(fastText, 0, MF_BYPOSITION);
  // The old items were all deleted first, so a page with fewer links leaves none of the previous
  // page's captions behind.
  const size_t count = std::min(captions.size(), kMaxFastTextItems);
  for (size_t i = 0; i < count; ++i) AppendMenuW(fastText, MF_STRING, CmdFastTextRed + i, captions[i].c_str());
  // The submenu is greyed rather than removed, so it stays at kFastTextMenuPosition for the next
  // fill.
  EnableMenuItem(view, kFastTextMenuPosition, MF_BYPOSITION | (count > 0 ? MF_ENABLED : MF_GRAYED));
}

std::wstring HistoryEntryText(const PageAddress& entry) {
  // Sub pages are counted from zero but shown from one, so SubPage 1 reads as "Sub Page 2"; the
  // magazine goes through DisplayMagazine first.
  return ui::FormatResourceString(IDS_HISTORY_ENTRY, DisplayMagazine(entry.Magazine), int{entry.Page},
                                  entry.SubPage + 1);
}

HMENU CreateHistoryMenu(const std::vector<PageAddress>& entries) {
  std::vector<std::wstring> texts;
  for (const PageAddress& entry : entries) texts.push_back(HistoryEntryText(entry));
  return CreateCommandMenu(texts, TTX_HISTORY_COMMAND_FIRST, TTX_HISTORY_COMMAND_LAST);
}

HMENU CreateFontMenu(const std::vector<std::wstring>& families) {
  return CreateCommandMenu(families, TTX_FONT_COMMAND_FIRST, TTX_FONT_COMMAND_LAST);
}

UINT TrackDropDownMenu(HMENU menu, const RECT& button, HWND owner) {
  // With TPM_RETURNCMD the chosen command id comes back as the result instead of reaching owner as
  // WM_COMMAND, and zero means the menu was dismissed; the menu opens at the button's bottom-left
  // corner.
  const BOOL chosen = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_LEFTBUTTON,
                                     button.left, button.bottom, 0, owner, nullptr);
  return static_cast<UINT>(chosen);
}

}  // namespace ttx::display

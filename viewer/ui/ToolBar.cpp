/*
 * Builds a toolbar from two resources that share one id. A layout resource of a custom type gives
 * the image size and each slot's command (0 for a separator), and a bitmap strip is cut into an
 * image list. Each non-separator takes the next image in order and, as its text, the part of its
 * command's string after the newline. At idle, UpdateButtons copies the router's enabled and
 * checked states onto the buttons. The image list belongs to the object and is destroyed with it.
 */
#include "ToolBar.h"

#include <string>
#include <vector>

#include "ResourceString.h"

namespace ttx::ui {

namespace {

constexpr WORD kToolBarResourceType = 241;
constexpr WORD kToolBarResourceVersion = 1;

struct ToolBarLayout {
  int imageWidth = 0;
  int imageHeight = 0;
  std::vector<UINT> commands;  // 0 = separator
};

// The toolbar resource, checked against its size before any item is read.
bool ReadToolBarResource(UINT resourceId, ToolBarLayout& layout) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(kToolBarResourceType));
  if (!found) return false;
  const DWORD size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  const auto* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
  constexpr DWORD kHeaderWords = 4;
  // The header words are version, image width, image height and item count. Each size check comes
  // before the words it guards are read, so a short resource is rejected rather than read past its
  // end; a count of 10 needs at least (4 + 10) * 2 = 28 bytes.
  if (!words || size < kHeaderWords * sizeof(WORD) || words[0] != kToolBarResourceVersion) return false;
  const DWORD count = words[3];
  if (size < (kHeaderWords + count) * sizeof(WORD) || words[1] == 0 || words[2] == 0) return false;
  layout.imageWidth = words[1];
  layout.imageHeight = words[2];
  layout.commands.assign(words + kHeaderWords, words + kHeaderWords + count);
  return true;
}

// "Status bar prompt\nTool tip" -> "Tool tip".
std::wstring ToolTipText(UINT command) {
  const std::wstring text = LoadResourceString(command);
  const size_t newline = text.find(L'\n');
  return newline == std::wstring::npos ? std::wstring() : text.substr(newline + 1);
}

}  // namespace

CToolBar::~CToolBar() {
  if (m_images) ImageList_Destroy(m_images);
}

bool CToolBar::Create(HWND parent, UINT controlId, UINT resourceId, DWORD style) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  m_hwnd = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | CCS_TOP | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)), GetModuleHandleW(nullptr),
                           nullptr);
  if (!m_hwnd) return false;
  SendMessageW(m_hwnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(m_hwnd, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_DRAWDDARROWS);
  if (AddButtons(resourceId)) return true;
  // A bar without its buttons is destroyed and Hwnd stays null, so RecalcLayout and OnIdle treat
  // the bar as absent.
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  return false;
}

bool CToolBar::AddButtons(UINT resourceId) {
  ToolBarLayout layout;
  if (!ReadToolBarResource(resourceId, layout)) return false;
  int images = 0;
  // Separators have no image, so the number of images is the number of nonzero commands.
  for (UINT command : layout.commands) images += command != 0;

  const HANDLE bitmap = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, 0);
  if (!bitmap) return false;
  m_images = ImageList_Create(layout.imageWidth, layout.imageHeight, ILC_COLOR24 | ILC_MASK, images, 0);
  // Pixels of kMaskColour become transparent, and the check that follows rejects a bitmap with
  // fewer images than buttons.
  const int added = m_images ? ImageList_AddMasked(m_images, static_cast<HBITMAP>(bitmap), kMaskColour) : -1;
  DeleteObject(bitmap);
  if (added < 0 || ImageList_GetImageCount(m_images) < images) return false;
  SendMessageW(m_hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));

  // The texts must outlive TB_ADDBUTTONS, which copies them.
  std::vector<std::wstring> texts;
  texts.reserve(layout.commands.size());
  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (UINT command : layout.commands) {
    TBBUTTON button{};
    if (command == 0) {
      button.fsStyle = BTNS_SEP;
    } else {
      texts.push_back(ToolTipText(command));
      button.iBitmap = image++;
      button.idCommand = static_cast<int>(command);
      button.fsState = TBSTATE_ENABLED;
      button.fsStyle = BTNS_BUTTON;
      // The pointer points into `texts` and stays valid because the reserve above keeps push_back
      // from reallocating.
      button.iString = reinterpret_cast<INT_PTR>(texts.back().c_str());
    }
    buttons.push_back(button);
  }
  return SendMessageW(m_hwnd, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())) != 0;
}

void CToolBar::SetButtonSize(int width, int height) {
  SendMessageW(m_hwnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(width, height));
  SendMessageW(m_hwnd, TB_AUTOSIZE, 0, 0);
}

bool CToolBar::SetDropDown(UINT command, bool whole) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STYLE;
  // Here wParam is a command id, and -1 means that no button has it.
  if (SendMessageW(m_hwnd, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) < 0) return false;
  info.fsStyle |= whole ? BTNS_WHOLEDROPDOWN : BTNS_DROPDOWN;
  return SendMessageW(m_hwnd, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) != 0;
}

RECT CToolBar::ButtonScreenRect(UINT command) const {
  RECT rect{};
  // An unknown command gives an empty rectangle; otherwise both corners are mapped to screen
  // coordinates.
  if (!SendMessageW(m_hwnd, TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect))) return RECT{};
  MapWindowPoints(m_hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void CToolBar::UpdateButtons(const CCommandRouter& router) const {
  const int count = static_cast<int>(SendMessageW(m_hwnd, TB_BUTTONCOUNT, 0, 0));
  for (int index = 0; index < count; ++index) {
    TBBUTTON button{};
    if (!SendMessageW(m_hwnd, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)) || (button.fsStyle & BTNS_SEP)) {
      continue;
    }
    const CommandState state = router.QueryState(static_cast<UINT>(button.idCommand));
    // Other state bits, such as hidden or pressed, are kept; only the enabled and checked bits
    // follow the router.
    BYTE wanted = button.fsState & ~(TBSTATE_ENABLED | TBSTATE_CHECKED);
    if (state.enabled) wanted |= TBSTATE_ENABLED;
    if (state.checked) wanted |= TBSTATE_CHECKED;
    // Only real changes: setting the state repaints the button.
    if (wanted != button.fsState) SendMessageW(m_hwnd, TB_SETSTATE, button.idCommand, MAKELPARAM(wanted, 0));
  }
}

}  // namespace ttx::ui

// The Create New Folder dialog.
#include "CreateFolderDialog.h"

#include "FavoriteFolder.h"
#include "ResourceString.h"
#include "ViewerIds.h"

namespace ttx::shell {

CCreateFolderDialog::CCreateFolderDialog() : CDialog(IDD_CREATE_FOLDER) {}

BOOL CCreateFolderDialog::OnInit() {
  // Caps typing at `kMaxNameLength` so the field can never hold a longer name than a folder takes.
  SendMessageW(Item(IDC_FOLDER_NAME), EM_LIMITTEXT, CFavoriteFolder::kMaxNameLength, 0);
  return CDialog::OnInit();
}

void CCreateFolderDialog::OnOK() {
  // Pulls the typed name into `m_name` before checking it. When the check fails, the dialog stays
  // open with focus back on the name.
  UpdateData(ui::CDataExchange::Direction::kFromControls);
  if (!IsUsableFolderName(m_name)) {
    TellFolderNameUnusable(Hwnd());
    SetFocus(Item(IDC_FOLDER_NAME));
    return;
  }
  End(IDOK);
}

void TellFolderNameUnusable(HWND owner) {
  const std::wstring text = ui::LoadResourceString(IDS_FOLDER_NAME_UNUSABLE);
  const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void CCreateFolderDialog::DoDataExchange(const ui::CDataExchange& exchange) { exchange.Text(IDC_FOLDER_NAME, m_name); }

}  // namespace ttx::shell

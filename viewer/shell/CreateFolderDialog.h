// CCreateFolderDialog: "Create New Folder", which asks for the name of a new
// favourites folder.  OK takes only a name the registry can hold as a key
// and otherwise says why and stays open.
#pragma once

#include <string>

#include "Dialog.h"

namespace ttx::shell {

class CCreateFolderDialog final : public ui::CDialog {
 public:
  CCreateFolderDialog();

  // The name typed, after OK.
  const std::wstring& Name() const { return m_name; }

 protected:
  BOOL OnInit() override;
  void OnOK() override;
  void DoDataExchange(const ui::CDataExchange& exchange) override;

 private:
  std::wstring m_name;
};

// Tells the person, over `owner`, that a folder name cannot be taken.
void TellFolderNameUnusable(HWND owner);

}  // namespace ttx::shell

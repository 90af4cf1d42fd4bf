// CApplication: the base of the program's application object.  Run() calls
// InitInstance, runs the message loop when it succeeded, and ends with
// ExitInstance, whose result is the program's exit code.  The application
// is the last command target of the frame's route (commands such as About
// that need no window), and owns the per-user profile once the company key
// is set.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "CommandTarget.h"
#include "MessageLoop.h"
#include "Profile.h"

namespace ttx::ui {

class CApplication : public ICommandTarget {
 public:
  // `name` names the profile key (Software\<company>\<name>).
  explicit CApplication(std::wstring name) : m_name(std::move(name)) {}
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;
  virtual ~CApplication() = default;

  int Run();

  const std::wstring& Name() const { return m_name; }
  CMessageLoop& Loop() { return m_loop; }

  // The profile lives under HKEY_CURRENT_USER\Software\<company>\<name>.
  void SetRegistryKey(const std::wstring& company) { m_profile.emplace(company, m_name); }
  // Null until SetRegistryKey.
  const CProfile* Profile() const { return m_profile ? &*m_profile : nullptr; }

  HWND MainWindow() const { return m_mainWindow; }
  void SetMainWindow(HWND window) { m_mainWindow = window; }

  // The application's own commands; the base takes none.
  bool HandleCommand(UINT id) override;
  std::optional<CommandState> QueryCommandState(UINT id) override;

 protected:
  // false ends the program before the loop starts.
  virtual bool InitInstance() = 0;
  // The loop's exit code, or -1 when InitInstance failed; returns the program's.
  virtual int ExitInstance(int exitCode);

 private:
  std::wstring m_name;
  CMessageLoop m_loop;
  std::optional<CProfile> m_profile;
  HWND m_mainWindow = nullptr;
};

}  // namespace ttx::ui

/*
 * Runs the program's life: ExitInstance always follows, receiving -1 when InitInstance failed. The
 * base takes no commands.
 */
#include "Application.h"

namespace ttx::ui {

int CApplication::Run() {
  const int exitCode = InitInstance() ? m_loop.Run() : -1;
  return ExitInstance(exitCode);
}

bool CApplication::HandleCommand(UINT) { return false; }

std::optional<CommandState> CApplication::QueryCommandState(UINT) { return std::nullopt; }

int CApplication::ExitInstance(int exitCode) { return exitCode; }

}  // namespace ttx::ui

// Support of the family window's tests: a message pump that waits for a
// condition, and a running test sibling (tools/familysibling) with its
// record of the family messages it received.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace ttxtest {

// Handles this thread's messages (sent ones included) until `condition`
// holds or `limit` has passed; its last answer.  The family window lives on
// this thread, so every wait for a peer's message goes through here.
template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// The top-level windows titled "QorFamily" in any case, in Z order.
std::vector<HWND> FamilyWindowsInZOrder();
// The first of them that belongs to process `processId`; null when none does.
HWND FamilyWindowOfProcess(DWORD processId);

class CSiblingProcess {
 public:
  // Starts familysibling with `options` and its record in a file of its
  // own, and waits for its family window.  Check Started().
  explicit CSiblingProcess(const std::wstring& options);
  // Asks a sibling still running to end, handling messages meanwhile (its
  // dying notice comes to this thread's family windows), and ends it by
  // force if it does not.
  ~CSiblingProcess();
  CSiblingProcess(const CSiblingProcess&) = delete;
  CSiblingProcess& operator=(const CSiblingProcess&) = delete;

  bool Started() const { return m_window != nullptr; }
  HWND Window() const { return m_window; }
  bool Running() const;
  // Waits, handling messages, for the program to end.
  bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  // A control message of FamilySibling.h; its answer.
  LRESULT Control(UINT message, LPARAM lParam = 0) const;

  // The lines of its record ("NAME wParam lParam").
  std::vector<std::string> Received() const;
  // Whether `line` is among them.
  bool HasReceived(const std::string& line) const;
  // Waits, handling messages, until `line` is among them.
  bool WaitForReceived(const std::string& line) const;

 private:
  std::wstring m_logPath;
  HANDLE m_process = nullptr;
  HWND m_window = nullptr;
};

}  // namespace ttxtest

/*
 * Finds family windows by title among the desktop's top-level windows and runs a helper program as
 * a family member in another process. CSiblingProcess starts the program with a temporary log file
 * on its command line, pumps messages until the process shows its family window or exits, and then
 * sends it control messages and reads back the lines it logged. Its waits go through PumpUntil, so
 * this thread's own family windows keep answering while it waits. The destructor asks the process
 * to exit, forces it after 15 seconds and deletes the log.
 */
#include "FamilyTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "FamilySibling.h"

namespace ttxtest {

namespace {

std::wstring TitleOf(HWND window) {
  // Titles beyond 256 characters are cut, which cannot change a match with "QorFamily".
  wchar_t title[257] = {};
  GetWindowTextW(window, title, 257);
  return title;
}

std::wstring NewLogPath() {
  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  // With a unique number of 0 the call creates an empty file under a unique name, which the
  // sibling is given as its log.
  GetTempFileNameW(directory, L"fam", 0, path);
  return path;
}

}  // namespace

std::vector<HWND> FamilyWindowsInZOrder() {
  std::vector<HWND> windows;
  // Walking from the desktop's first child along GW_HWNDNEXT visits top-level windows from top to
  // bottom.
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // TRUE ignores case, so "qorfamily" and "QORFAMILY" also match.
    if (CompareStringOrdinal(TitleOf(w).c_str(), -1, L"QorFamily", -1, TRUE) == CSTR_EQUAL) windows.push_back(w);
  }
  return windows;
}

HWND FamilyWindowOfProcess(DWORD processId) {
  for (HWND window : FamilyWindowsInZOrder()) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

CSiblingProcess::CSiblingProcess(const std::wstring& options) : m_logPath(NewLogPath()) {
  // L"" joins the build's path macro into a wide literal.
  std::wstring program = L"" TTX_FAMILY_SIBLING_PATH;
  std::replace(program.begin(), program.end(), L'/', L'\\');
  // Program and log path are quoted; the options are appended as given.
  std::wstring commandLine = L"\"" + program + L"\" --log \"" + m_logPath + L"\" " + options;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // On failure m_process and m_window stay null, so Started() is false and the destructor only
  // deletes the log.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return;
  }
  // Only the process handle is kept.
  CloseHandle(process.hThread);
  m_process = process.hProcess;
  const DWORD id = process.dwProcessId;
  // Sets m_window inside the condition, and gives up early if the process exits before any window
  // appears.
  PumpUntil([&] { return (m_window = FamilyWindowOfProcess(id)) != nullptr || !Running(); });
}

CSiblingProcess::~CSiblingProcess() {
  if (m_process) {
    // The exit request is posted only to a sibling that is running and has a window.
    if (Running() && m_window) PostMessageW(m_window, kSiblingExit, 0, 0);
    if (!WaitForEnd(std::chrono::seconds(15))) {
      TerminateProcess(m_process, 1);
      // After a forced end the wait no longer pumps messages.
      WaitForSingleObject(m_process, 10000);
    }
    CloseHandle(m_process);
  }
  DeleteFileW(m_logPath.c_str());
}

bool CSiblingProcess::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

bool CSiblingProcess::WaitForEnd(std::chrono::milliseconds limit) const {
  return PumpUntil([&] { return !Running(); }, limit);
}

LRESULT CSiblingProcess::Control(UINT message, LPARAM lParam) const {
  return SendMessageW(m_window, message, 0, lParam);
}

std::vector<std::string> CSiblingProcess::Received() const {
  std::vector<std::string> lines;
  // Write sharing lets the log be read while the sibling still has it open.
  const HANDLE file = CreateFileW(m_logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // No log yet gives an empty list.
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Strips the carriage return of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool CSiblingProcess::HasReceived(const std::string& line) const {
  const auto lines = Received();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool CSiblingProcess::WaitForReceived(const std::string& line) const {
  // Rereads the whole log on each pump round until the line appears or the default limit passes.
  return PumpUntil([&] { return HasReceived(line); });
}

}  // namespace ttxtest

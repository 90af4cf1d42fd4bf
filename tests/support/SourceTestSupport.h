// What the packet source tests share: the diagnostic log pointed at a file
// of the test program's own (sources log from their workers, so entries are
// waited for), counting the entries of guarded steps, dump files in the
// temporary folder; HRESULTs as text come from HResultAssertions.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DiagLogSettings.h"
#include "HResultAssertions.h"

namespace ttxtest {

// Points this program's log writer at `path` (removed first) for the
// object's lifetime; restores the product settings after.  Other test
// programs of the run may write c:\qor.log at the same time, so the source
// tests never read that file.
class CScopedTestLog {
 public:
  explicit CScopedTestLog(const char* path);
  ~CScopedTestLog();
  CScopedTestLog(const CScopedTestLog&) = delete;
  CScopedTestLog& operator=(const CScopedTestLog&) = delete;

  // The log as it is now ("" before the first entry).
  std::string Text() const;
  // The number of guarded-block entries of source unit `unit` (such as
  // "DumpFileTeletext") for `hr` with step label `label`.
  int CountEntries(const char* unit, HRESULT hr, const std::string& label) const;
  // Waits up to `timeoutMs` until there are at least `count` such entries.
  bool WaitForEntries(const char* unit, HRESULT hr, const std::string& label, int count, DWORD timeoutMs) const;
  // Whether some message line contains `words`.
  bool Contains(const std::string& words) const;

 private:
  std::string m_path;
  DiagLogSettings m_saved;
};

// Writes `bytes` to a fresh file named after `name` in the temporary folder
// and returns its path.
std::wstring WriteScratchFile(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace ttxtest

// Helpers of the packet source tests (see SourceTestSupport.h).
#include "SourceTestSupport.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "TestPaths.h"

namespace ttxtest {

// All the seam settings are saved before the path changes, and the old file is deleted so counts
// start at zero.
CScopedTestLog::CScopedTestLog(const char* path) : m_path(path), m_saved(DiagLogTestSeam()) {
  DeleteFileA(path);
  DiagLogTestSeam().path = path;
}

CScopedTestLog::~CScopedTestLog() {
  DiagLogTestSeam() = m_saved;
  DeleteFileA(m_path.c_str());
}

std::string CScopedTestLog::Text() const {
  // A log not yet written reads as empty instead of making ReadWholeFile throw.
  if (GetFileAttributesA(m_path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  return ReadWholeFile(m_path);
}

int CScopedTestLog::CountEntries(const char* unit, HRESULT hr, const std::string& label) const {
  // "<unit>.cpp(<line>) : error 0x<hr> '<text>'('(null)') - <label>", one line.
  const std::string front = std::string(unit) + ".cpp(";
  const std::string middle = ") : error " + HrText(hr) + " '";
  const std::string back = "'('(null)') - " + label;
  const std::string log = Text();
  int count = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.starts_with(front) && line.ends_with(back)) {
      // The text between the opening parenthesis and the error text must be one or more digits:
      // "Unit.cpp(57) : error ..." counts, "Unit.cpp() : error ..." does not.
      const size_t at = line.find(middle, front.size());
      bool digits = at != std::string::npos && at > front.size();
      for (size_t i = front.size(); digits && i < at; ++i) digits = line[i] >= '0' && line[i] <= '9';
      if (digits) ++count;
    }
    // Lines end in CR LF; a last line without one ends at the log's end, and stepping two past it
    // ends the loop.
    start = end + 2;
  }
  return count;
}

bool CScopedTestLog::WaitForEntries(const char* unit, HRESULT hr, const std::string& label, int count,
                                    DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    if (CountEntries(unit, hr, label) >= count) return true;
    // Unsigned subtraction keeps the elapsed time right across a tick count wraparound; the whole
    // log is reread every 10 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

// Searches the whole log text at once, not line by line.
bool CScopedTestLog::Contains(const std::string& words) const { return Text().find(words) != std::string::npos; }

std::wstring WriteScratchFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ScratchFile(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write throws rather than leaving a test to read a partial file.
  if (!out) throw std::runtime_error("cannot write " + path);
  return std::filesystem::path(path).wstring();
}

}  // namespace ttxtest

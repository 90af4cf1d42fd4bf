// The diagnostic log writer (see DiagLog.h); the text rules live in DiagLogText.
#include "DiagLog.h"

#include "DiagLogSettings.h"
#include "DiagLogText.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Full path of the process's executable.  A null module handle names the
// executable even when this code sits in a DLL; "" when it cannot be had.
std::string ProgramPath() {
  constexpr std::size_t kMaxPath = 32768;  // the longest path Windows allows
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size() || path.size() >= kMaxPath) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: try again with more room
  }
}

void WriteEntry(const std::string& message) {
  const DiagLogSettings& settings = DiagLogTestSeam();
  const std::string entry =
      ttx::diaglog::LogEntryText(ProgramPath(), settings.localTime(), message);
  // "t" asks for text mode whatever the runtime's default mode has been set to.
  std::FILE* file = std::fopen(settings.path.c_str(), "at");
  if (file == nullptr) return;
  std::fwrite(entry.data(), 1, entry.size(), file);
  std::fflush(file);
  std::fclose(file);
}

}  // namespace

std::tm SystemLocalTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::tm time{};
  time.tm_year = now.wYear - 1900;
  time.tm_mon = now.wMonth - 1;
  time.tm_mday = now.wDay;
  time.tm_hour = now.wHour;
  time.tm_min = now.wMinute;
  time.tm_sec = now.wSecond;
  time.tm_wday = now.wDayOfWeek;
  return time;
}

DiagLogSettings& DiagLogTestSeam() {
  static DiagLogSettings settings;
  return settings;
}

void QorLog(const char* format, ...) noexcept {
  std::va_list args;
  va_start(args, format);
  try {
    WriteEntry(ttx::diaglog::FormatText(format, args));
  } catch (...) {
    // Out of memory while composing: the entry is lost, like one whose file
    // cannot be opened.
  }
  va_end(args);
}

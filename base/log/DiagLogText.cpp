// Text rules of the diagnostic log (see DiagLogText.h).
#include "DiagLogText.h"

#include <cstdio>

namespace ttx::diaglog {
namespace {

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <int N>
const char* NameOf(const char* const (&names)[N], int index) {
  return index >= 0 && index < N ? names[index] : "???";
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  try {
    text = FormatText(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return text;
}

// The guarded block's messages read like compiler diagnostics, "file(line) :
// error ...", so they name the unit's source file.  We build that name from the
// unit rather than using __FILE__, which carries the build tree's directory:
// entries would then differ from one build machine to the next and show our
// directory layout in a file on the user's disk.
constexpr char kSourceSuffix[] = ".cpp";

// The description field would hold the text of an error information object;
// no step ever attaches one, so the field shows what the C runtime of the
// original platform printed for the absent string.  Spelled out because other
// runtimes print something else, or crash, for a null %s.
constexpr char kAbsentDescription[] = "(null)";

}  // namespace

std::string AsctimeText(const std::tm& time) {
  return Format("%s %s %02d %02d:%02d:%02d %d\n", NameOf(kWeekdays, time.tm_wday),
                NameOf(kMonths, time.tm_mon), time.tm_mday, time.tm_hour, time.tm_min,
                time.tm_sec, time.tm_year + 1900);
}

std::string FormatText(const char* format, std::va_list args) {
  std::va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string LogEntryText(const std::string& programPath, const std::tm& time,
                         const std::string& message) {
  return programPath + " - " + AsctimeText(time) + message;
}

std::int32_t HresultFromLastError(std::uint32_t lastError) {
  const auto value = static_cast<std::int32_t>(lastError);
  if (value <= 0) return value;
  return static_cast<std::int32_t>(0x80070000u | (lastError & 0xFFFFu));
}

std::string ErrorText(std::int32_t hr, const char* systemText) {
  if (systemText != nullptr) {
    std::string text = systemText;
    if (text.ends_with("\r\n")) {
      text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
      text.pop_back();
    }
    return text;
  }
  const auto code = static_cast<std::uint32_t>(hr);
  // The difference is below 65536 throughout this range, so it is already
  // the error number modulo 65536.
  if (code > 0x80040200u && code <= 0x8004FFFFu) {
    return Format("IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  }
  return Format("Unknown error 0x%X", static_cast<unsigned>(code));
}

std::string ComErrorMessage(const char* unit, int line, std::int32_t hr,
                            const std::string& errorText, const char* label) {
  return Format("%s%s(%d) : error 0x%08X '%s'('%s') - %s\n", unit, kSourceSuffix, line,
                static_cast<unsigned>(hr), errorText.c_str(), kAbsentDescription, label);
}

std::string UnhandledExceptionMessage(const char* unit, int line, const char* label) {
  return Format("%s%s(%d) : *** Unhandled Exception - %s\n", unit, kSourceSuffix, line, label);
}

}  // namespace ttx::diaglog

// Text rules of the diagnostic log "c:\qor.log": the entry layout, its time
// stamp, the error text chosen for an HRESULT and the two messages a guarded
// block writes.
//
// Portable: no <windows.h>.  The Windows writer (DiagLog.h) and the guarded
// steps (GuardedBlock.h) supply the facts only the system knows (program path,
// local time, the system's message text) and pass them in.  Every function is
// pure and callable from any thread; those returning std::string MAY throw
// std::bad_alloc, and the Windows callers then drop the entry.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace ttx::diaglog {

// `time` in the asctime layout of the Windows C runtime, line break included:
// "Wed Jan 02 02:03:55 1980\n".  Unlike the C standard's asctime, the day of
// the month is padded with a zero, not a space.  Only tm_wday, tm_mon, tm_mday,
// tm_hour, tm_min, tm_sec and tm_year are read; a weekday or month outside its
// range prints as "???" rather than reading past the name tables.
std::string AsctimeText(const std::tm& time);

// `format` expanded printf-style with `args`, however long; "" when the
// runtime rejects the format.
std::string FormatText(const char* format, std::va_list args);

// One entry as it goes to the file: the program path as plain text (never as
// a format), " - ", the time stamp, then the message.  Every message of the
// system ends with "\n", so an entry is two lines.
std::string LogEntryText(const std::string& programPath, const std::tm& time,
                         const std::string& message);

// The HRESULT for a thread's last-error value: a positive value v becomes
// 0x80070000 | (v & 0xFFFF); zero, and values that are negative as a signed
// 32-bit number (an HRESULT stored as last error), are kept unchanged.
std::int32_t HresultFromLastError(std::uint32_t lastError);

// Error text for `hr`.  `systemText` is the system's message for the code, or
// null when it has none.  The first rule that applies wins:
//   1. the system's text with one trailing line break (CR LF, or LF) removed;
//   2. for 0x80040201..0x8004FFFF, "IDispatch error #n" with n = hr - 0x80040200;
//   3. "Unknown error 0x" and the code in upper-case hex without padding.
std::string ErrorText(std::int32_t hr, const char* systemText);

// The message of a guarded block whose step in source unit `unit` (such as
// "DumpFileTeletext") at `line` raised `hr`:
//   "DumpFileTeletext.cpp(57) : error 0x80070002 'File not found.'('(null)') - label\n"
std::string ComErrorMessage(const char* unit, int line, std::int32_t hr,
                            const std::string& errorText, const char* label);

// The message of a guarded block left by anything other than a COM error:
//   "DumpFileTeletext.cpp(57) : *** Unhandled Exception - label\n"
std::string UnhandledExceptionMessage(const char* unit, int line, const char* label);

}  // namespace ttx::diaglog

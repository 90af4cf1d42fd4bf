// The diagnostic log "c:\qor.log" of lumiserver, lumivbi and lumiproxy.
//
// Each deliverable links its own copy of the writer and all of them append to
// the same file, which only grows: nothing here truncates, rotates or reads it.
// Every entry is one open-append-flush-close in text mode, so no handle stays
// open and several threads and processes can write in turn; entries are not
// serialised beyond that.  An entry that cannot be written (no drive C:, a
// read-only root, out of memory) is dropped silently: logging never fails or
// throws into its caller.
#pragma once

inline constexpr char kQorLogPath[] = "c:\\qor.log";

// Writes one entry: the full path of the process's executable (also when the
// caller sits in a DLL), " - ", the local time in asctime layout, then
// `format` expanded printf-style.  Messages MUST end with "\n".  Callable from
// any thread.
void QorLog(const char* format, ...) noexcept __attribute__((format(gnu_printf, 1, 2)));

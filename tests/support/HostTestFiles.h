// Files the surrogate host's tests prepare and read: a generated service as
// a dump file for the host to play, and the shared diagnostic log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ttx::gen {
struct Service;
}

namespace ttxtest {

// `service` transmitted for `seconds` and written as a dump file named
// `name` in the temporary folder; its path.  A failure to write it fails the
// current test.
std::string ServiceDumpFile(const char* name, const ttx::gen::Service& service, int seconds);

// A generated service of `seconds` (seed `seed`, station "QORTEL") written
// as a dump file in the temporary folder; its path.  A failure to write it
// fails the current test.
std::string GeneratedDumpFile(const char* name, uint64_t seed, int seconds);

// The number of records in the dump file at `path`; -1 when it cannot be
// read whole.
long CountDumpRecords(const std::string& path);

// The diagnostic log's text from byte `from` on ("" when there is none),
// and its current size.
std::string QorLogText(size_t from = 0);
size_t QorLogSize();

}  // namespace ttxtest

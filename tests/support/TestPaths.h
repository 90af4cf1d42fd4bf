// Where tests find real recordings and put scratch files.
//
// The recordings live in ../shared/data beside the project; CTest passes
// their folder in TTX_TEST_DATA_DIR (as a Z: path under Wine).  A plain clone
// has no such folder, so callers skip when SharedDataFile returns empty.
#pragma once

#include <string>
#include <vector>

namespace ttxtest {

// Full path of a file below the shared data folder, or "" when it is absent.
std::string SharedDataFile(const std::string& relative);

// A fresh path for a scratch file named after `name` in the system's
// temporary folder; any file already there is removed.
std::string ScratchFile(const std::string& name);

// Whole contents of a file; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The lines of a text file that end in a line feed (without it); none when
// the file cannot be read.
std::vector<std::string> FileLines(const std::string& path);

}  // namespace ttxtest

// Skips the current test when a recording is missing.
#define TTX_REQUIRE_SHARED_DATA(var, relative)                                    \
  const std::string var = ::ttxtest::SharedDataFile(relative);                    \
  if (var.empty()) GTEST_SKIP() << "recording " << (relative) << " not present"

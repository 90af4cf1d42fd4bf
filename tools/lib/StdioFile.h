// Files of the command-line tools: stdio streams that close themselves, with
// errors worded for the user.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace ttx::tools {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` with the fopen `mode` (binary modes for dump and packet
// files).  Null, with `*error` saying why, when it cannot.
UniqueFile OpenFile(const std::string& path, const char* mode, std::string* error);

// Closes a file that was written, so that a failed final flush is reported
// rather than lost.  false with `*error` when the data did not all reach it.
bool CloseWrittenFile(UniqueFile file, const std::string& path, std::string* error);

}  // namespace ttx::tools

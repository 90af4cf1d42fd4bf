// Files of the command-line tools.
#include "StdioFile.h"

#include <cerrno>
#include <cstring>

namespace ttx::tools {

UniqueFile OpenFile(const std::string& path, const char* mode, std::string* error) {
  UniqueFile file(std::fopen(path.c_str(), mode));
  // errno is read straight after fopen, before any other call can change it.
  if (!file) *error = "cannot open " + path + ": " + std::strerror(errno);
  return file;
}

bool CloseWrittenFile(UniqueFile file, const std::string& path, std::string* error) {
  // The flush result and the stream's error flag are checked before closing, so earlier failed
  // writes are reported too.
  const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  // release() hands the stream to fclose so the deleter does not close it a second time.
  if (std::fclose(file.release()) != 0 || !flushed) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace ttx::tools

// Paths for tests: shared recordings and scratch files.
#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ttxtest {

std::string SharedDataFile(const std::string& relative) {
  const char* dir = std::getenv("TTX_TEST_DATA_DIR");
  // An unset or empty variable, a missing file or a directory all give "", the error code keeping
  // the filesystem calls from throwing.
  if (dir == nullptr || *dir == '\0') return {};
  std::filesystem::path path = std::filesystem::path(dir) / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  return path.string();
}

std::string ScratchFile(const std::string& name) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("ttxtest-" + name);
  std::error_code ec;
  // A removal that fails is ignored; the path is returned either way.
  std::filesystem::remove(path, ec);
  return path.string();
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps CR LF line ends as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (!in.eof()) lines.push_back(line);
  return lines;
}

}  // namespace ttxtest

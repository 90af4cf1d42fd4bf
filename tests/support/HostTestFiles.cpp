// Files of the surrogate host's tests (see HostTestFiles.h).
#include "HostTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "DumpFile.h"
#include "ServiceRecording.h"
#include "StdioFile.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

constexpr char kLogPath[] = "c:\\qor.log";

}  // namespace

// Builds the service from the seed and the station name "QORTEL", then writes it through
// ServiceDumpFile.
std::string GeneratedDumpFile(const char* name, uint64_t seed, int seconds) {
  return ServiceDumpFile(name, ttx::gen::BuildService({seed, "QORTEL"}), seconds);
}

std::string ServiceDumpFile(const char* name, const ttx::gen::Service& service, int seconds) {
  const std::string path = ScratchFile(name);
  std::string error;
  ttx::tools::UniqueFile file = ttx::tools::OpenFile(path, "wb", &error);
  EXPECT_TRUE(file) << error;
  // The path is returned even when the file could not be opened; the failed EXPECT_TRUE has
  // already marked the test.
  if (!file) return path;
  ttx::CStdioByteSink sink(file.get());
  ttx::CDumpWriter writer(sink);
  ttx::gen::CServiceTransmitter transmitter(service, {false, 20, 0});
  // One record per field, 50 fields a second.
  EXPECT_TRUE(ttx::gen::RecordFields(transmitter, 50 * seconds, 1000, writer)) << writer.Fault().message;
  return path;
}

long CountDumpRecords(const std::string& path) {
  std::string error;
  ttx::tools::UniqueFile file = ttx::tools::OpenFile(path, "rb", &error);
  if (!file) return -1;
  ttx::CStdioByteSource source(file.get());
  ttx::CDumpReader reader(source);
  ttx::DumpRecord record;
  // One frame buffer, allocated once on the heap, is reused for every record.
  const auto frame = std::make_unique<ttx::DumpFrame>();
  long records = 0;
  for (;;) {
    // Any status other than Record or End returns -1, even after records were counted, so a
    // damaged file never gives a partial count.
    switch (reader.Next(record, *frame)) {
      case ttx::DumpStatus::Record: ++records; break;
      case ttx::DumpStatus::End: return records;
      default: return -1;
    }
  }
}

// Reads the whole log on every call; an offset at or past its end, such as an earlier QorLogSize
// when nothing has been added since, gives "".
std::string QorLogText(size_t from) {
  std::ifstream log(kLogPath, std::ios::binary);
  if (!log) return {};
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  return from < text.size() ? text.substr(from) : std::string();
}

size_t QorLogSize() { return QorLogText().size(); }

}  // namespace ttxtest

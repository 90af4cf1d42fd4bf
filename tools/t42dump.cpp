// t42dump: imports a .t42 packet archive (42-byte packets back to back, no
// timing) into a dump file paced as a transmission.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CommandLine.h"
#include "DumpFile.h"
#include "Pacing.h"
#include "StdioFile.h"
#include "T42Import.h"

namespace {

using namespace ttx;

// Run checks the options and both paths before any file is opened, then streams the archive
// through ImportT42 into a dump writer; main returns its result.
int Run(int argc, char** argv) {
  tools::CCommandLine command(
      "t42dump", "[options] ARCHIVE.t42 OUTPUT.dump",
      "Imports a .t42 packet archive into a dump file: every packet in order, N packets per record,\n"
      "records stamped 20 ms apart like the fields of a transmission.",
      {{"packets-per-field", "N", "packets in each record, 1-900 (default 20)"},
       {"first-stamp", "N", "time stamp of the first record in ms (default 0)"}});
  if (!command.Parse(argc, argv)) return command.Refuse(command.Error());
  if (command.Has("help")) {
    std::fputs(command.Usage().c_str(), stdout);
    return 0;
  }
  // Exactly two positional arguments are taken, the archive first and the output second.
  if (command.Positional().size() != 2) return command.Refuse("needs an archive and an output file");
  int64_t packetsPerField = 0, firstStamp = 0;
  // The bounds keep packetsPerField within int and firstStamp within uint32_t, so the casts into
  // T42ImportOptions below keep the value.
  if (!command.Number("packets-per-field", 1, kDumpMaxRows, tools::kDefaultPacketsPerField, &packetsPerField) ||
      !command.Number("first-stamp", 0, UINT32_MAX, 0, &firstStamp)) {
    return command.Refuse(command.Error());
  }
  const std::string& input = command.Positional()[0];
  const std::string& output = command.Positional()[1];

  // Everything that can be checked is checked before the output exists.
  std::error_code ec;
  // The size is checked before the output is opened, so an unreadable or badly sized archive
  // leaves no output file behind.
  const uint64_t size = std::filesystem::file_size(input, ec);
  if (ec) return command.Fail("cannot read " + input + ": " + ec.message());
  std::string error;
  if (!tools::CheckT42Size(size, &error)) return command.Fail(input + ": " + error);
  // Opening the archive itself with "wb" would truncate it before it is read. equivalent is asked
  // only when the output already exists.
  if (std::filesystem::exists(output, ec) && std::filesystem::equivalent(input, output, ec)) {
    return command.Fail("the output " + output + " is the archive itself");
  }

  tools::UniqueFile archive = tools::OpenFile(input, "rb", &error);
  if (!archive) return command.Fail(error);
  tools::UniqueFile file = tools::OpenFile(output, "wb", &error);
  if (!file) return command.Fail(error);

  CStdioByteSource source(archive.get());
  CStdioByteSink sink(file.get());
  CDumpWriter writer(sink);
  tools::T42ImportResult result;
  const tools::T42ImportOptions options{static_cast<int>(packetsPerField), static_cast<uint32_t>(firstStamp)};
  // On failure the import's message is prefixed with the archive's path.
  const bool imported = tools::ImportT42(source, writer, options, &result, &error);
  if (!imported) error = input + ": " + error;
  // The output is closed even after a failed import, so the handle is always released. A failed
  // import or a failed close both delete the partial output.
  if (!tools::CloseWrittenFile(std::move(file), output, &error) || !imported) {
    std::remove(output.c_str());
    return command.Fail(error);
  }
  // The length is records × kFieldMilliseconds / 1000. For example, 500 records at the 20 ms the
  // usage text gives make 10.00 s.
  std::printf("wrote %s: %" PRIu64 " packets in %" PRIu64 " records, %.2f s of transmission\n", output.c_str(),
              result.packets, result.records,
              static_cast<double>(result.records) * tools::kFieldMilliseconds / 1000.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

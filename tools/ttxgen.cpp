// ttxgen: writes a dump file of a generated teletext service, paced as a
// real transmission, for the demo and the tests.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "BroadcastTime.h"
#include "CommandLine.h"
#include "DumpFile.h"
#include "Pacing.h"
#include "ServiceModel.h"
#include "ServiceRecording.h"
#include "ServiceTransmitter.h"
#include "StdioFile.h"

namespace {

using namespace ttx;

// The default for --start is parsed by ParseCivilTime like any value given on the command line.
const char kDefaultStart[] = "2002-06-05 12:00:00";
constexpr int64_t kDefaultSeconds = 60;

// Run validates every option, builds the service from seed and station, and records `fields`
// fields from the transmitter into the output file. The file is removed when writing or closing
// fails.
int Run(int argc, char** argv) {
  tools::CCommandLine command(
      "ttxgen", "--output FILE [options]",
      "Writes a dump file of a generated teletext service: eight magazines with rotating subpages, FastText,\n"
      "X/26 characters, newsflash and subtitle pages, 8/30 time and date; one record per 20 ms field.",
      {{"output", "FILE", "the dump file to write (required)"},
       {"seconds", "N", "length of the recording in seconds (default 60)"},
       {"fields", "N", "length in fields instead, 50 a second"},
       {"seed", "N", "seed of the service's pages and texts (default 1)"},
       {"serial", nullptr, "serial magazine transmission (C11) instead of parallel"},
       {"station", "NAME", "station name in the headers, up to 7 letters, digits, spaces, . or - (default QORTEL)"},
       {"start", "TIME",
        "broadcast time of the first field, \"YYYY-MM-DD HH:MM:SS\" UTC (default 2002-06-05 12:00:00)"},
       {"first-stamp", "N", "time stamp of the first record in ms (default 0)"},
       {"packets-per-field", "N", "packets in each field, 1-900 (default 20)"}});
  if (!command.Parse(argc, argv)) return command.Refuse(command.Error());
  if (command.Has("help")) {
    std::fputs(command.Usage().c_str(), stdout);
    return 0;
  }
  if (!command.Positional().empty()) return command.Refuse("unexpected argument " + command.Positional().front());
  if (!command.Has("output")) return command.Refuse("--output is required");
  // The two options are exclusive because --fields takes its default from --seconds.
  if (command.Has("seconds") && command.Has("fields")) return command.Refuse("give --seconds or --fields, not both");

  int64_t seconds = 0, fields = 0, seed = 0, firstStamp = 0, packetsPerField = 0;
  // seconds must be parsed first, because its value gives the default of fields. For example, the
  // default 60 s at 50 fields a second gives 3000 fields. Both options are capped at one day.
  if (!command.Number("seconds", 1, 24 * 3600, kDefaultSeconds, &seconds) ||
      !command.Number("fields", 1, int64_t{24} * 3600 * tools::kFieldsPerSecond, seconds * tools::kFieldsPerSecond,
                      &fields) ||
      !command.Number("seed", 0, INT64_MAX, 1, &seed) ||
      !command.Number("first-stamp", 0, UINT32_MAX, 0, &firstStamp) ||
      !command.Number("packets-per-field", 1, kDumpMaxRows, tools::kDefaultPacketsPerField, &packetsPerField)) {
    return command.Refuse(command.Error());
  }
  const std::string station = command.Text("station", "QORTEL");
  // The station is checked before the service is built, because it appears in the page headers.
  if (!gen::IsValidStationName(station)) return command.Refuse("station name \"" + station + "\" is not usable");
  int64_t startTime = 0;
  const std::string start = command.Text("start", kDefaultStart);
  // ParseCivilTime must succeed for a time from 1970 to 2099. The result becomes the broadcast
  // time of the first field.
  if (!gen::ParseCivilTime(start, &startTime)) {
    return command.Refuse("start time \"" + start + "\" is not a valid \"YYYY-MM-DD HH:MM:SS\" from 1970 to 2099");
  }

  // The service depends only on the seed and the station, so the same options always give the same
  // pages.
  const gen::Service service = gen::BuildService({static_cast<uint64_t>(seed), station});
  gen::CServiceTransmitter transmitter(service,
                                       {command.Has("serial"), static_cast<int>(packetsPerField), startTime});

  // --output was required above, so the empty fallback is never used.
  const std::string path = command.Text("output", "");
  std::string error;
  // The file is opened only after every option has been accepted, so a refused command creates no
  // output.
  tools::UniqueFile file = tools::OpenFile(path, "wb", &error);
  if (!file) return command.Fail(error);
  CStdioByteSink sink(file.get());
  CDumpWriter writer(sink);
  const bool written = gen::RecordFields(transmitter, fields, static_cast<uint32_t>(firstStamp), writer);
  // When RecordFields fails, the writer's Fault carries the cause.
  if (!written) error = "cannot write " + path + ": " + writer.Fault().message;
  // The file is closed even after a failed write. Either failure deletes the partial file.
  if (!tools::CloseWrittenFile(std::move(file), path, &error) || !written) {
    std::remove(path.c_str());
    return command.Fail(error);
  }

  size_t subpages = 0;
  // Subpages are summed over all pages for the summary line.
  for (const gen::Page& page : service.pages) subpages += page.subpages.size();
  std::printf("wrote %s: %" PRId64 " fields, %zu pages with %zu subpages and captions, %s transmission\n",
              path.c_str(), fields, service.pages.size(), subpages, command.Has("serial") ? "serial" : "parallel");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

// dumpinfo: what a dump file holds, or exactly where and why it is broken.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "DumpFile.h"
#include "DumpSummary.h"
#include "StdioFile.h"

namespace {

using namespace ttx;

// Prints the totals line, the header and 8/30 line, one line per magazine listing the page numbers
// seen in it, and a note when the file ends part-way through a record marker.
void PrintSummary(const std::string& path, const tools::DumpSummary& summary, int trailingBytes) {
  std::printf("%s: %" PRIu64 " records, %" PRIu64 " packets, stamps span %" PRIu32 " ms\n", path.c_str(),
              summary.records, summary.packets, summary.SpanMilliseconds());
  std::printf("headers: %" PRIu64 " (%" PRIu64 " time filling), 8/30 packets: %" PRIu64
              ", addresses beyond correction: %" PRIu64 "\n",
              summary.headers, summary.fillerHeaders, summary.serviceDataPackets, summary.badAddresses);
  // Magazines 1-8 in that order; magazine 8 is value 0.
  for (int shown = 1; shown <= 8; ++shown) {
    // The summary keeps magazine 8 at index 0, so shown 8 reads pages[0] and shown 1 to 7 read
    // pages[1] to pages[7].
    const auto& pages = summary.pages[static_cast<size_t>(shown % 8)];
    std::printf("magazine %d: %zu pages", shown, pages.count());
    for (size_t page = 0; page < pages.size(); ++page) {
      // Each page seen prints as magazine digit plus two hex digits: magazine 1 with page 0x0A set
      // prints " 10A".
      if (pages.test(page)) std::printf(" %d%02zX", shown, page);
    }
    std::printf("\n");
  }
  // A non-zero count means the file ends inside a record marker; this is reported as a note, not
  // as a fault.
  if (trailingBytes != 0) {
    std::printf("the file ends with %d bytes of a cut record marker, which playback takes as the end\n",
                trailingBytes);
  }
}

// Parses the options, opens the one dump file, reads every record into the summary (printing each
// packet with --packets), then prints the summary or the reader's fault.
int Run(int argc, char** argv) {
  tools::CCommandLine command("dumpinfo", "[--packets] FILE.dump",
                              "Prints what a dump file holds: records, packets, duration and the pages seen in\n"
                              "each magazine; or where and why the file is malformed.",
                              {{"packets", nullptr, "also print every packet's record, magazine and row"}});
  if (!command.Parse(argc, argv)) return command.Refuse(command.Error());
  if (command.Has("help")) {
    std::fputs(command.Usage().c_str(), stdout);
    return 0;
  }
  if (command.Positional().size() != 1) return command.Refuse("needs one dump file");
  const std::string& path = command.Positional()[0];

  std::string error;
  // On failure OpenFile returns an empty handle and puts the reason in error.
  tools::UniqueFile file = tools::OpenFile(path, "rb", &error);
  if (!file) return command.Fail(error);
  CStdioByteSource source(file.get());
  CDumpReader reader(source);
  // One frame on the heap is reused for every record; Next fills it before each Add.
  const auto frame = std::make_unique<DumpFrame>();
  tools::DumpSummary summary;
  DumpRecord record;
  DumpStatus status;
  // The loop ends on the first status other than Record: a fault or the end of the file.
  while ((status = reader.Next(record, *frame)) == DumpStatus::Record) {
    summary.Add(record, *frame);
    if (!command.Has("packets")) continue;
    for (int row = 0; row < record.rows; ++row) {
      std::printf("record %" PRIu64 " stamp %" PRIu32 " packet %d: %s\n", summary.records - 1, record.stamp, row,
                  tools::DescribePacket(frame->rows[row]).c_str());
    }
  }
  // A fault reports the reader's message and skips the summary, so broken files print nothing
  // counted before the fault.
  if (status == DumpStatus::Fault) return command.Fail(path + ": " + reader.Fault().message);
  PrintSummary(path, summary, reader.TrailingBytes());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

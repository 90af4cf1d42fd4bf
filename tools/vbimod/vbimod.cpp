// vbimod: modulates the packets of a .t42 archive or a dump file into raw
// VBI samples at 35468950 Hz, as .vbi frames (32 lines x 2048 samples) or
// bare lines, with the degradations the line decoder must live with.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "DumpFile.h"
#include "StdioFile.h"
#include "T42Import.h"
#include "VbiFrameWriter.h"
#include "VbiModulator.h"

namespace {

using namespace ttx;

// The option's value as a decimal number, or `fallback` when not given.
bool Real(const tools::CCommandLine& command, const char* name, double fallback, double* value,
          std::string* error) {
  if (!command.Has(name)) {
    *value = fallback;
    return true;
  }
  const std::string text = command.Text(name, "");
  const char* end = text.data() + text.size();
  // std::from_chars reads the plain "C" format regardless of locale and takes no leading spaces or
  // '+', so "1.5" gives 1.5 while " 1.5" or "+1.5" is refused.
  const auto [stop, ec] = std::from_chars(text.data(), end, *value);
  // The stop != end test rejects trailing text: for "1.5x" from_chars stops after "1.5", and the
  // option is refused rather than read as 1.5.
  if (text.empty() || ec != std::errc() || stop != end) {
    *error = "--" + std::string(name) + " needs a number, not \"" + text + "\"";
    return false;
  }
  return true;
}

// Calls `take` for every packet of the archive or dump file, in order.
// false with `*error` when the input is malformed or unreadable.
using PacketSink = std::function<bool(const uint8_t*)>;

// Reads fixed-size packets until the limit or end of file, and end of file exactly between packets
// is success. A file of 2.5 packets passes on two and then fails with "ends inside a packet". A
// false from `take` stops the read without setting `*error`, which is left to the caller.
bool ReadT42(std::FILE* file, uint64_t limit, const PacketSink& take, std::string* error) {
  uint8_t packet[kPacketSize];
  for (uint64_t n = 0; n < limit; ++n) {
    const size_t got = std::fread(packet, 1, sizeof packet, file);
    if (got == 0 && !std::ferror(file)) return true;
    // A short read is either an I/O error or a truncated last packet; ferror tells the two apart
    // for the message.
    if (got != sizeof packet) {
      *error = std::ferror(file) ? "read failed" : "ends inside a packet";
      return false;
    }
    if (!take(packet)) return false;
  }
  return true;
}

// Each record from the reader carries `record.rows` packets in `frame->rows`, and one frame is
// reused for every record. Packets are passed on in order and counted across records, so the limit
// can end the read in the middle of a record.
bool ReadDump(std::FILE* file, uint64_t limit, const PacketSink& take, std::string* error) {
  CStdioByteSource source(file);
  CDumpReader reader(source);
  auto frame = std::make_unique<DumpFrame>();
  DumpRecord record;
  uint64_t n = 0;
  for (;;) {
    const DumpStatus status = reader.Next(record, *frame);
    if (status == DumpStatus::End) return true;
    if (status == DumpStatus::Fault) {
      *error = reader.Fault().message;
      return false;
    }
    // n counts the packets handed out so far, and it is checked before each take. With a limit of
    // 3 and records of 2 rows, both rows of the first record and one of the second are taken.
    for (int row = 0; row < record.rows; ++row, ++n) {
      if (n == limit) return true;
      if (!take(frame->rows[row])) return false;
    }
  }
}

bool IsDumpFile(std::FILE* file) {
  CStdioByteSource source(file);
  const bool dump = StartsWithDumpHeader(source);
  // Only the header has been read. Rewinding puts either reader back at the first byte, where a
  // .t42 archive's first packet starts.
  std::rewind(file);
  return dump;
}

int Run(int argc, char** argv) {
  tools::CCommandLine command(
      "vbimod", "[options] INPUT OUTPUT",
      "Modulates the packets of a .t42 archive or a dump file into raw VBI samples at 35468950 Hz:\n"
      ".vbi frames of 32 lines x 2048 samples (teletext in the first lines of each field), or bare lines.",
      {{"start", "SAMPLE", "where the clock run-in begins, -4096 to 4096 (default 60)"},
       {"start-jitter", "SAMPLES", "each line's start moves by up to this, 0-256 (default 0)"},
       {"samples-per-bit", "X", "bit period in samples, 1-64 (default 5.11264, 6.9375 Mbit/s)"},
       {"black", "LEVEL", "black level, 0-255 (default 40)"},
       {"white", "LEVEL", "level of 1 bits, above black, up to 255 (default 120)"},
       {"transition", "BITS", "raised-cosine edge width in bit periods, 0-1 (default 1)"},
       {"blur", "SAMPLES", "Gaussian blur deviation, 0-32 (default 0)"},
       {"gain", "X", "levels multiplied by this, 0-16 (default 1)"},
       {"offset", "LEVELS", "then this added, -255 to 255 (default 0)"},
       {"gain-jitter", "X", "each line's gain varies by up to this fraction, 0-1 (default 0)"},
       {"offset-jitter", "LEVELS", "each line's offset varies by up to this, 0-255 (default 0)"},
       {"noise", "LEVELS", "deviation of added noise, 0-128 (default 0)"},
       {"framing-code", "N", "framing code byte, 0-255 (default 39, 0x27)"},
       {"seed", "N", "seed of the jitter and noise (default 1)"},
       {"packets-per-field", "N", "teletext lines per field in a frame, 1-16 (default 16)"},
       {"max-packets", "N", "modulate at most N packets (default all)"},
       {"raw-lines", nullptr, "write every packet as one 2048-sample line, no frames"},
       {"no-counter", nullptr, "leave the frame counter out of the last 4 bytes of a frame"}});
  if (!command.Parse(argc, argv)) return command.Refuse(command.Error());
  if (command.Has("help")) {
    std::fputs(command.Usage().c_str(), stdout);
    return 0;
  }
  if (command.Positional().size() != 2) return command.Refuse("needs an input and an output file");

  tools::VbiModulatorOptions options;
  std::string error;
  // Fallbacks come from a default-constructed struct, so an option left out keeps the modulator's
  // own default.
  const tools::VbiModulatorOptions defaults;
  // The chain stops at the first option that fails to parse, and that option's message is left in
  // `error`.
  if (!Real(command, "start", defaults.startSample, &options.startSample, &error) ||
      !Real(command, "start-jitter", defaults.startJitter, &options.startJitter, &error) ||
      !Real(command, "samples-per-bit", defaults.samplesPerBit, &options.samplesPerBit, &error) ||
      !Real(command, "black", defaults.blackLevel, &options.blackLevel, &error) ||
      !Real(command, "white", defaults.whiteLevel, &options.whiteLevel, &error) ||
      !Real(command, "transition", defaults.transition, &options.transition, &error) ||
      !Real(command, "blur", defaults.blur, &options.blur, &error) ||
      !Real(command, "gain", defaults.gain, &options.gain, &error) ||
      !Real(command, "offset", defaults.offset, &options.offset, &error) ||
      !Real(command, "gain-jitter", defaults.gainJitter, &options.gainJitter, &error) ||
      !Real(command, "offset-jitter", defaults.offsetJitter, &options.offsetJitter, &error) ||
      !Real(command, "noise", defaults.noise, &options.noise, &error)) {
    return command.Refuse(error);
  }
  // Ranges are checked before the modulator is built, because its constructor requires options
  // that pass this check.
  if (!tools::CheckModulatorOptions(options, &error)) return command.Refuse(error);
  int64_t framingCode = 0, seed = 0, perField = 0, maxPackets = 0;
  // max-packets defaults to INT64_MAX, which in effect means every packet. The seed is bounded by
  // INT64_MAX, so only the lower half of the uint64_t seed range can be given on the command line.
  if (!command.Number("framing-code", 0, 255, defaults.framingCode, &framingCode) ||
      !command.Number("seed", 0, INT64_MAX, 1, &seed) ||
      !command.Number("packets-per-field", 1, tools::kVbiFieldLines, tools::kVbiFieldLines, &perField) ||
      !command.Number("max-packets", 1, INT64_MAX, INT64_MAX, &maxPackets)) {
    return command.Refuse(command.Error());
  }
  options.framingCode = static_cast<uint8_t>(framingCode);
  options.seed = static_cast<uint64_t>(seed);
  tools::VbiFrameLayout layout;
  layout.rawLines = command.Has("raw-lines");
  layout.packetsPerField = static_cast<int>(perField);
  layout.frameCounter = !command.Has("no-counter");
  // Refused only when either frame option is given explicitly; the layout fields above are filled
  // in either way.
  if (layout.rawLines && (command.Has("packets-per-field") || command.Has("no-counter"))) {
    return command.Refuse("--raw-lines writes no frames: --packets-per-field and --no-counter do not apply");
  }

  const std::string& input = command.Positional()[0];
  const std::string& output = command.Positional()[1];
  std::error_code ec;
  // equivalent compares the files themselves, not their spellings, so another path to the input is
  // caught before opening the output with "wb" truncates it.
  if (std::filesystem::exists(output, ec) && std::filesystem::equivalent(input, output, ec)) {
    return command.Fail("the output " + output + " is the input itself");
  }
  tools::UniqueFile in = tools::OpenFile(input, "rb", &error);
  if (!in) return command.Fail(error);
  // The format is decided by the content, not the file name: a dump header means a dump, and
  // anything else is read as a .t42 archive.
  const bool dump = IsDumpFile(in.get());
  if (!dump) {
    // Only archives are size-checked up front; a dump's structure is checked by its reader as it
    // goes.
    const uint64_t size = std::filesystem::file_size(input, ec);
    if (ec) return command.Fail("cannot read " + input + ": " + ec.message());
    if (!tools::CheckT42Size(size, &error)) return command.Fail(input + ": " + error);
  }
  // The output is opened only after the input passes its checks, so an input refused above leaves
  // an existing output untouched.
  tools::UniqueFile out = tools::OpenFile(output, "wb", &error);
  if (!out) return command.Fail(error);

  tools::CVbiModulator modulator(options);
  CStdioByteSink sink(out.get());
  tools::CVbiFrameWriter writer(modulator, sink, layout);
  bool wrote = true;
  // `wrote` keeps the writer's last answer, so a failed read can be told apart later. A read or
  // format error leaves wrote true; a write error sets it false.
  const PacketSink take = [&](const uint8_t* packet) { return wrote = writer.Add(packet); };
  const uint64_t limit = static_cast<uint64_t>(maxPackets);
  bool ok = dump ? ReadDump(in.get(), limit, take, &error) : ReadT42(in.get(), limit, take, &error);
  // Only read errors get the input's name in front; a write failure's message is replaced just
  // below.
  if (!ok && wrote) error = input + ": " + error;
  // Finish runs only after a complete read; if it fails, the run counts as a write failure.
  if (ok && !writer.Finish()) ok = wrote = false;
  if (!wrote) error = "cannot write " + output;
  // CloseWrittenFile runs first, on every path, so the file is closed before it is removed. A
  // failed close fails even a run that read and wrote everything, and no partial output is left.
  if (!tools::CloseWrittenFile(std::move(out), output, &error) || !ok) {
    std::remove(output.c_str());
    return command.Fail(error);
  }
  // Units counts lines in raw-line mode and frames otherwise, matching the word printed.
  std::printf("wrote %s: %" PRIu64 " packets in %" PRIu64 " %s\n", output.c_str(), writer.Packets(), writer.Units(),
              layout.rawLines ? "lines" : "frames");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }

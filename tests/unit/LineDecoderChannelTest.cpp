// The line decoder on channels that are not clean: modulated packets under
// growing noise and blur, and raw frames captured from a VHS recording.
// Neither has a right recovery rate to pin; what must hold is that a clean
// channel loses nothing and that what the decoder accepts is teletext, not
// noise: the two address bytes of an accepted packet pass Hamming 8/4 far
// more often than the 144/256 per byte (31.6% for both) of random bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LineDecoder.h"
#include "LineDecoderTestSupport.h"
#include "PacketCoding.h"
#include "ReferenceLineDecoder.h"
#include "VbiModulator.h"

namespace ttxtest {
namespace {

using ttx::tools::CVbiModulator;
using ttx::tools::VbiModulatorOptions;

constexpr double kChanceAddressValid = (144.0 / 256.0) * (144.0 / 256.0);

// How many standard deviations `valid` of `accepted` packets lie above the
// number of valid addresses that random bytes would give (binomial).
double SigmasAboveChance(int valid, int accepted) {
  const double mean = accepted * kChanceAddressValid;
  return (valid - mean) / std::sqrt(accepted * kChanceAddressValid * (1.0 - kChanceAddressValid));
}

struct Tally {
  int lines = 0;
  int accepted = 0;
  int exact = 0;          // accepted and equal to what was sent
  int addressValid = 0;   // accepted with both address bytes correctable

  double Percent(int part, int whole) const { return whole == 0 ? 0.0 : 100.0 * part / whole; }
};

// Packets as a service sends them: a Hamming-coded address of any magazine
// and row, then 40 bytes of anything.
std::vector<Packet> GeneratedPackets(int count, uint64_t seed) {
  CTestRandom random(seed);
  std::vector<Packet> packets(static_cast<size_t>(count));
  for (Packet& p : packets) {
    const int magazine = random.Between(0, 7), row = random.Between(0, 31);
    p[0] = ttx::Hamming84Encode(magazine | (row & 1) << 3);
    p[1] = ttx::Hamming84Encode(row >> 1);
    for (size_t n = 2; n < p.size(); ++n) p[n] = static_cast<uint8_t>(random.Between(0, 255));
  }
  return packets;
}

Tally RunChannel(const std::vector<Packet>& packets, const VbiModulatorOptions& options) {
  CVbiModulator modulator(options);
  Line line(ttx::tools::kVbiLineSamples);
  Tally tally;
  for (const Packet& sent : packets) {
    modulator.ModulateLine(sent.data(), line.data(), line.size());
    Packet got;
    ++tally.lines;
    if (!ttx::vbi::DecodeTeletextLine(line.data(), line.size(), 0, got.data())) continue;
    ++tally.accepted;
    tally.exact += got == sent;
    tally.addressValid += ttx::IsAddressValid(got.data());
  }
  return tally;
}

// Recovery under increasing noise (deviation in levels; the burst swings 80
// levels), on a sharp channel and on one blurred like a tape.  The table is
// printed for the record.
TEST(LineDecoderChannel, RecoveryUnderNoise) {
  const std::vector<Packet> packets = GeneratedPackets(1500, 77);
  const double noises[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 40};
  const double blurs[] = {0.0, 1.5};
  Tally noisy;
  std::printf("%6s %6s %10s %10s %18s %16s\n", "blur", "noise", "accepted%", "exact%", "accepted exact%",
              "address valid%");
  for (double blur : blurs) {
    for (double noise : noises) {
      VbiModulatorOptions options;
      options.blur = blur;
      options.noise = noise;
      options.startJitter = 4.0;
      options.seed = 1000 + static_cast<uint64_t>(noise);
      const Tally t = RunChannel(packets, options);
      std::printf("%6.1f %6.0f %10.1f %10.1f %18.1f %16.1f\n", blur, noise, t.Percent(t.accepted, t.lines),
                  t.Percent(t.exact, t.lines), t.Percent(t.exact, t.accepted), t.Percent(t.addressValid, t.accepted));
      SCOPED_TRACE(testing::Message() << "blur " << blur << ", noise " << noise);
      if (noise == 0) {
        EXPECT_EQ(t.exact, t.lines) << "a clean channel MUST lose nothing";
      } else {
        noisy.accepted += t.accepted, noisy.addressValid += t.addressValid;
      }
      // Rows with few accepted packets say little on their own; all noisy rows together must.
      if (t.accepted >= 30) {
        EXPECT_GT(SigmasAboveChance(t.addressValid, t.accepted), 3.0)
            << t.addressValid << " of " << t.accepted << " accepted packets have a valid address";
      }
    }
  }
  EXPECT_GT(SigmasAboveChance(noisy.addressValid, noisy.accepted), 10.0)
      << noisy.addressValid << " of " << noisy.accepted << " accepted noisy packets have a valid address";
}

// Ten frames captured from a VHS tape: blurred, low amplitude.  Every line is
// decoded with the rest of its frame available, as the VBI sink passes it;
// the decoders must agree, and what they accept must look like teletext.
TEST(LineDecoderChannel, VhsCaptureFrames) {
  const int kFrames = 10, kLines = 32, kLineSize = 2048;
  Tally total;
  bool any = false;
  for (int f = 0; f < kFrames; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "vbi/%08d.vbi", 70 + f);
    const std::string path = SharedDataFile(name);
    if (path.empty()) continue;
    any = true;
    const std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kLines * kLineSize)) << path;
    // Exactly the frame, so a stray read past its end is caught by the sanitizer build.
    const Line frame(bytes.begin(), bytes.end());
    Tally tally;
    std::string rows;
    for (int l = 0; l < kLines; ++l) {
      SCOPED_TRACE(testing::Message() << name << " line " << l);
      const uint8_t* line = frame.data() + l * kLineSize;
      const size_t available = frame.size() - static_cast<size_t>(l * kLineSize);
      Packet fast, ref;
      ttx::vbi::LineDiagnostics fd, rd;
      const bool fastOk = ttx::vbi::DecodeTeletextLine(line, available, 0, fast.data(), &fd);
      const bool refOk = ReferenceDecodeTeletextLine(line, available, 0, ref.data(), &rd);
      ASSERT_EQ(fastOk, refOk) << "fast " << ttx::vbi::LineVerdictName(fd.verdict) << ", reference "
                               << ttx::vbi::LineVerdictName(rd.verdict);
      ++tally.lines;
      if (!fastOk) {
        rows += " -";
        continue;
      }
      ASSERT_EQ(fast, ref) << Hex(fast) << "\n" << Hex(ref);
      ++tally.accepted;
      const bool valid = ttx::IsAddressValid(fast.data());
      tally.addressValid += valid;
      rows += valid ? " " + std::to_string(ttx::PacketMagazine(fast.data())) + "/" +
                          std::to_string(ttx::PacketNumber(fast.data()))
                    : " ?";
    }
    std::printf("%s: %2d of %d lines accepted, %2d with a valid address:%s\n", name, tally.accepted, tally.lines,
                tally.addressValid, rows.c_str());
    total.lines += tally.lines, total.accepted += tally.accepted, total.addressValid += tally.addressValid;
  }
  if (!any) GTEST_SKIP() << "recordings vbi/*.vbi not present";
  std::printf("all frames: %d of %d lines accepted, %d (%.1f%%) with a valid address, %.1f deviations above chance\n",
              total.accepted, total.lines, total.addressValid, total.Percent(total.addressValid, total.accepted),
              SigmasAboveChance(total.addressValid, total.accepted));
  ASSERT_GT(total.accepted, 0);
  EXPECT_GT(SigmasAboveChance(total.addressValid, total.accepted), 5.0);
}

}  // namespace
}  // namespace ttxtest

// The VBI modulator and the frame writer, checked on the samples themselves
// (no decoder involved): where the burst sits, the order of its bits, the
// shape of its edges, each degradation, determinism, and the .vbi layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "VbiFrameWriter.h"
#include "VbiModulator.h"

namespace ttx::tools {
namespace {

using Line = std::vector<uint8_t>;

std::vector<uint8_t> TestPacket(int salt = 0) {
  std::vector<uint8_t> p(kModulatedPacketSize);
  for (size_t n = 0; n < p.size(); ++n) p[n] = static_cast<uint8_t>(n * 29 + 11 + salt);
  return p;
}

// Hard edges at a whole number of samples per bit: every sample is exactly
// the black or the white level of the bit it falls in.
VbiModulatorOptions SquareOptions() {
  VbiModulatorOptions o;
  o.startSample = 100.0;
  o.samplesPerBit = 5.0;
  o.transition = 0.0;
  return o;
}

Line ModulateOnce(const VbiModulatorOptions& options, const std::vector<uint8_t>& packet,
                  size_t samples = kVbiLineSamples) {
  CVbiModulator modulator(options);
  Line line(samples);
  modulator.ModulateLine(packet.data(), line.data(), line.size());
  return line;
}

// The bits of a burst in transmission order: run-in, framing code, packet,
// each byte least significant bit first.
std::vector<int> BurstBits(uint8_t framingCode, const std::vector<uint8_t>& packet) {
  std::vector<int> bits;
  auto push = [&bits](uint8_t byte) {
    for (int b = 0; b < 8; ++b) bits.push_back((byte >> b) & 1);
  };
  push(0x55), push(0x55), push(framingCode);
  for (uint8_t byte : packet) push(byte);
  return bits;
}

// ---- Options -------------------------------------------------------------------

TEST(VbiModulatorOptions, EachOptionIsRefusedOutsideItsRange) {
  struct Case {
    double VbiModulatorOptions::*field;
    const char* message;
  };
  const Case cases[] = {
      {&VbiModulatorOptions::startSample, "start sample must be from -4096 to 4096"},
      {&VbiModulatorOptions::startJitter, "start jitter must be from 0 to 256"},
      {&VbiModulatorOptions::samplesPerBit, "samples per bit must be from 1 to 64"},
      {&VbiModulatorOptions::blackLevel, "black level must be from 0 to 255"},
      {&VbiModulatorOptions::whiteLevel, "white level must be from 0 to 255"},
      {&VbiModulatorOptions::transition, "transition must be from 0 to 1"},
      {&VbiModulatorOptions::blur, "blur must be from 0 to 32"},
      {&VbiModulatorOptions::gain, "gain must be from 0 to 16"},
      {&VbiModulatorOptions::offset, "offset must be from -255 to 255"},
      {&VbiModulatorOptions::gainJitter, "gain jitter must be from 0 to 1"},
      {&VbiModulatorOptions::offsetJitter, "offset jitter must be from 0 to 255"},
      {&VbiModulatorOptions::noise, "noise must be from 0 to 128"},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string error;
  ASSERT_TRUE(CheckModulatorOptions(VbiModulatorOptions{}, &error)) << error;
  for (const Case& c : cases) {
    for (double value : {-5000.0, 5000.0, nan}) {
      SCOPED_TRACE(testing::Message() << c.message << ": " << value);
      VbiModulatorOptions o;
      o.*c.field = value;
      error.clear();
      EXPECT_FALSE(CheckModulatorOptions(o, &error));
      EXPECT_EQ(error, c.message);
    }
  }
  VbiModulatorOptions inverted;
  inverted.blackLevel = 100, inverted.whiteLevel = 100;
  EXPECT_FALSE(CheckModulatorOptions(inverted, &error));
  EXPECT_EQ(error, "white level must be above the black level");
}

// ---- The burst -------------------------------------------------------------------

// Every sample of a hard-edged line against the bit it falls in.
TEST(VbiModulator, BurstCarriesRunInFramingCodeAndPacketLeastSignificantBitFirst) {
  for (const uint8_t framingCode : {uint8_t{0x27}, uint8_t{0xE4}}) {
    SCOPED_TRACE(testing::Message() << "framing code " << int{framingCode});
    VbiModulatorOptions o = SquareOptions();
    o.framingCode = framingCode;
    const std::vector<uint8_t> packet = TestPacket();
    const Line line = ModulateOnce(o, packet);
    const std::vector<int> bits = BurstBits(framingCode, packet);
    ASSERT_EQ(bits.size(), static_cast<size_t>(kModulatedBits));
    int mismatches = 0;
    for (size_t n = 0; n < line.size(); ++n) {
      const long bit = (static_cast<long>(n) - 100) / 5;
      const bool inBurst = n >= 100 && bit < kModulatedBits;
      const int expected = inBurst && bits[static_cast<size_t>(bit)] ? 120 : 40;
      if (line[n] != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "sample " << n << " is " << int{line[n]} << ", expected " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// A fractional start moves the whole burst; a line shorter than the burst is
// cut, and nothing past `samples` is written.
TEST(VbiModulator, StartAndLengthAreHonoured) {
  const std::vector<uint8_t> packet = TestPacket();
  VbiModulatorOptions o = SquareOptions();
  const Line reference = ModulateOnce(o, packet);
  o.startSample = 137.0;
  const Line moved = ModulateOnce(o, packet);
  EXPECT_TRUE(std::equal(reference.begin() + 100, reference.begin() + 1900, moved.begin() + 137));
  EXPECT_TRUE(std::all_of(moved.begin(), moved.begin() + 137, [](uint8_t s) { return s == 40; }));

  for (const size_t samples : {size_t{0}, size_t{1}, size_t{150}, size_t{2047}}) {
    SCOPED_TRACE(testing::Message() << samples << " samples");
    Line buffer(samples + 8, 0xEE);
    CVbiModulator modulator(SquareOptions());
    modulator.ModulateLine(packet.data(), buffer.data(), samples);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(samples), reference.begin()));
    EXPECT_TRUE(std::all_of(buffer.end() - 8, buffer.end(), [](uint8_t s) { return s == 0xEE; }));
  }
}

// Raised-cosine edges: at a boundary between a 1 and a 0 the level is
// halfway, and the edge is symmetric about it; with half-bit edges the
// middle of every bit still sits at its own level.
TEST(VbiModulator, EdgesAreRaisedCosines) {
  const std::vector<uint8_t> packet = TestPacket();
  const std::vector<int> bits = BurstBits(0x27, packet);
  for (const double transition : {1.0, 0.5}) {
    SCOPED_TRACE(testing::Message() << "transition " << transition);
    VbiModulatorOptions o = SquareOptions();
    o.samplesPerBit = 8.0;  // boundaries and quarter points on whole samples
    o.transition = transition;
    const Line line = ModulateOnce(o, packet);
    for (size_t b = 1; b < 200; ++b) {
      SCOPED_TRACE(testing::Message() << "bit " << b);
      const size_t boundary = 100 + 8 * b;
      if (bits[b] != bits[b - 1]) {
        EXPECT_EQ(line[boundary], 80);
        for (size_t t = 1; t <= 4; ++t) {
          EXPECT_EQ(line[boundary - t] + line[boundary + t], 160) << "at " << t << " samples from the boundary";
        }
        // The level moves monotonically from one bit to the next ...
        for (size_t t = boundary - 4; t < boundary + 4; ++t) {
          EXPECT_TRUE(bits[b] ? line[t] <= line[t + 1] : line[t] >= line[t + 1]);
        }
        // ... along (1 - cos(pi s)) / 2, s running 0 to 1 across the edge.
        const double width = 8.0 * transition;
        for (size_t t = 1; t < width / 2; ++t) {
          const double s = 0.5 + t / width;
          const double rise = 80.0 * (1.0 - std::cos(3.141592653589793 * s)) / 2.0;
          const int expected = static_cast<int>(std::floor((bits[b] ? 40.0 + rise : 120.0 - rise) + 0.5));
          EXPECT_EQ(line[boundary + t], expected) << "at " << t << " samples after the boundary";
        }
      }
      // With half-bit edges, bit centres +-2 samples are flat.
      if (transition == 0.5) {
        for (size_t t = boundary + 2; t <= boundary + 6; ++t) EXPECT_EQ(line[t], bits[b] ? 120 : 40);
      }
    }
  }
}

// ---- Degradations ------------------------------------------------------------------

TEST(VbiModulator, BlurSoftensEdgesButKeepsTheSignal) {
  const std::vector<uint8_t> packet = TestPacket();
  const Line sharp = ModulateOnce(SquareOptions(), packet);
  VbiModulatorOptions o = SquareOptions();
  o.blur = 2.0;
  const Line blurred = ModulateOnce(o, packet);
  auto steepest = [](const Line& l) {
    int most = 0;
    for (size_t n = 1; n < l.size(); ++n) most = std::max(most, std::abs(l[n] - l[n - 1]));
    return most;
  };
  EXPECT_EQ(steepest(sharp), 80);
  EXPECT_LT(steepest(blurred), 40);
  // The blur moves energy but keeps it: the sums agree to rounding.
  long sharpSum = 0, blurredSum = 0;
  for (size_t n = 0; n < sharp.size(); ++n) sharpSum += sharp[n], blurredSum += blurred[n];
  EXPECT_NEAR(static_cast<double>(blurredSum), static_cast<double>(sharpSum), 0.5 * sharp.size() / 2);
  // Far from the burst, black stays black.
  EXPECT_TRUE(std::all_of(blurred.begin(), blurred.begin() + 90, [](uint8_t s) { return s == 40; }));
}

TEST(VbiModulator, GainAndOffsetApplyToTheWholeLineAndClip) {
  struct Case {
    double gain, offset;
    int black, white;
  };
  const Case cases[] = {{1.0, 0.0, 40, 120}, {0.5, 10.0, 30, 70}, {2.0, 0.0, 80, 240},
                        {3.0, 0.0, 120, 255}, {1.0, -50.0, 0, 70}, {0.0, 255.0, 255, 255}};
  const std::vector<uint8_t> packet = TestPacket();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", offset " << c.offset);
    VbiModulatorOptions o = SquareOptions();
    o.gain = c.gain, o.offset = c.offset;
    const Line line = ModulateOnce(o, packet);
    EXPECT_EQ(*std::min_element(line.begin(), line.end()), c.black);
    EXPECT_EQ(*std::max_element(line.begin(), line.end()), c.white);
    EXPECT_EQ(line[0], c.black);
  }
}

// Blank lines under noise: mean at black, deviation as asked.
TEST(VbiModulator, NoiseHasTheAskedDeviation) {
  for (const double deviation : {2.0, 8.0}) {
    SCOPED_TRACE(testing::Message() << "noise " << deviation);
    VbiModulatorOptions o;
    o.blackLevel = 100, o.whiteLevel = 200, o.noise = deviation, o.seed = 5;
    CVbiModulator modulator(o);
    Line line(kVbiLineSamples);
    double sum = 0, squares = 0;
    int count = 0;
    for (int n = 0; n < 20; ++n) {
      modulator.BlankLine(line.data(), line.size());
      for (uint8_t s : line) sum += s, squares += static_cast<double>(s) * s, ++count;
    }
    const double mean = sum / count;
    const double sd = std::sqrt(squares / count - mean * mean);
    EXPECT_NEAR(mean, 100.0, 0.2);
    EXPECT_NEAR(sd, deviation, deviation * 0.05 + 0.1);  // rounding adds 1/12 of a level of variance
  }
}

// Start jitter moves each line's burst by up to the amount given, and does
// move it; gain and offset jitter change each line's levels within bounds.
TEST(VbiModulator, JitterVariesEachLineWithinItsBounds) {
  VbiModulatorOptions o = SquareOptions();
  o.startJitter = 3.0;
  o.gainJitter = 0.1;
  o.offsetJitter = 5.0;
  o.seed = 11;
  CVbiModulator modulator(o);
  const std::vector<uint8_t> packet = TestPacket();
  Line line(kVbiLineSamples);
  int lowestStart = 1000, highestStart = 0;
  for (int n = 0; n < 50; ++n) {
    modulator.ModulateLine(packet.data(), line.data(), line.size());
    const int black = line[0];
    const int white = *std::max_element(line.begin(), line.end());
    EXPECT_NEAR(black, 40.0, 40 * 0.1 + 5.0 + 0.5);
    EXPECT_NEAR(white, 120.0, 120 * 0.1 + 5.0 + 0.5);
    // The first sample above the middle of this line's levels marks the start.
    const auto first = std::find_if(line.begin(), line.end(), [&](uint8_t s) { return s > (black + white) / 2; });
    const int start = static_cast<int>(first - line.begin());
    lowestStart = std::min(lowestStart, start);
    highestStart = std::max(highestStart, start);
  }
  EXPECT_GE(lowestStart, 97);
  EXPECT_LE(highestStart, 104);
  EXPECT_GE(highestStart - lowestStart, 4) << "the start did not move";
}

// ---- Determinism -------------------------------------------------------------------

TEST(VbiModulator, SameSeedSameLinesOtherSeedOtherNoise) {
  VbiModulatorOptions o;
  o.noise = 6.0, o.blur = 1.0, o.startJitter = 2.0, o.seed = 42;
  VbiModulatorOptions other = o;
  other.seed = 43;
  CVbiModulator a(o), b(o), c(other);
  Line la(kVbiLineSamples), lb(kVbiLineSamples), lc(kVbiLineSamples);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(testing::Message() << "line " << n);
    const std::vector<uint8_t> packet = TestPacket(n);
    a.ModulateLine(packet.data(), la.data(), la.size());
    b.ModulateLine(packet.data(), lb.data(), lb.size());
    c.ModulateLine(packet.data(), lc.data(), lc.size());
    EXPECT_EQ(la, lb);
    EXPECT_NE(la, lc);
  }
  // Without noise or jitter the seed has nothing to change.
  VbiModulatorOptions clean1, clean2;
  clean1.seed = 1, clean2.seed = 2;
  EXPECT_EQ(ModulateOnce(clean1, TestPacket()), ModulateOnce(clean2, TestPacket()));
}

// Switching jitter on leaves a seed's noise as it was: compared on blank
// lines, where the jitter has nothing to move.
TEST(VbiModulator, JitterDoesNotChangeTheNoise) {
  VbiModulatorOptions plain;
  plain.noise = 5.0, plain.seed = 8;
  VbiModulatorOptions jittered = plain;
  jittered.startJitter = 4.0;
  CVbiModulator a(plain), b(jittered);
  Line la(kVbiLineSamples), lb(kVbiLineSamples);
  for (int n = 0; n < 3; ++n) {
    a.BlankLine(la.data(), la.size());
    b.BlankLine(lb.data(), lb.size());
    EXPECT_EQ(la, lb) << "line " << n;
  }
}

// ---- Frames ------------------------------------------------------------------------

// A sink that fails from its n-th write on.
class CFailingSink final : public IByteSink {
 public:
  explicit CFailingSink(int okWrites) : m_okWrites(okWrites) {}
  bool Write(const uint8_t*, size_t) override { return m_okWrites-- > 0; }

 private:
  int m_okWrites;
};

std::vector<std::vector<uint8_t>> Packets(int count) {
  std::vector<std::vector<uint8_t>> packets;
  for (int n = 0; n < count; ++n) packets.push_back(TestPacket(n));
  return packets;
}

// Frames hold their packets in the first lines of each field, blank lines
// elsewhere, all in the order a second modulator of the same seed renders
// them; the last 4 bytes count the frames.
TEST(VbiFrameWriter, FramesFillTheFirstLinesOfEachField) {
  struct Case {
    int packets, perField, frames;
    bool counter;
  };
  const Case cases[] = {{40, 12, 2, true}, {32, 16, 1, true}, {1, 16, 1, false}, {0, 16, 0, true}, {5, 1, 3, true}};
  VbiModulatorOptions o;
  o.noise = 2.0, o.seed = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.packets << " packets, " << c.perField << " per field");
    VbiFrameLayout layout;
    layout.packetsPerField = c.perField;
    layout.frameCounter = c.counter;
    std::string error;
    ASSERT_TRUE(CheckFrameLayout(layout, &error)) << error;
    CVbiModulator modulator(o);
    CMemoryByteSink sink;
    CVbiFrameWriter writer(modulator, sink, layout);
    const auto packets = Packets(c.packets);
    for (const auto& p : packets) ASSERT_TRUE(writer.Add(p.data()));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(writer.Packets(), static_cast<uint64_t>(c.packets));
    EXPECT_EQ(writer.Units(), static_cast<uint64_t>(c.frames));
    ASSERT_EQ(sink.Bytes().size(), static_cast<size_t>(c.frames) * kVbiFrameSize);

    CVbiModulator expected(o);
    Line line(kVbiLineSamples);
    size_t next = 0;
    for (int f = 0; f < c.frames; ++f) {
      for (int l = 0; l < kVbiFrameLines; ++l) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " line " << l);
        const bool teletext = l % kVbiFieldLines < c.perField && next < packets.size();
        if (teletext) {
          expected.ModulateLine(packets[next++].data(), line.data(), line.size());
        } else {
          expected.BlankLine(line.data(), line.size());
        }
        if (c.counter && l == kVbiFrameLines - 1) {
          for (int k = 0; k < 4; ++k) line[kVbiLineSamples - 4 + k] = static_cast<uint8_t>(f >> (8 * k));
        }
        const uint8_t* got = sink.Bytes().data() + static_cast<size_t>(f) * kVbiFrameSize + l * kVbiLineSamples;
        EXPECT_TRUE(std::equal(line.begin(), line.end(), got)) << (teletext ? "teletext" : "blank") << " line differs";
      }
    }
    EXPECT_EQ(next, packets.size());
  }
}

TEST(VbiFrameWriter, RawLinesAreOnePacketEach) {
  VbiFrameLayout layout;
  layout.rawLines = true;
  CVbiModulator modulator(SquareOptions());
  CMemoryByteSink sink;
  CVbiFrameWriter writer(modulator, sink, layout);
  const auto packets = Packets(3);
  for (const auto& p : packets) ASSERT_TRUE(writer.Add(p.data()));
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(writer.Units(), 3u);
  ASSERT_EQ(sink.Bytes().size(), 3u * kVbiLineSamples);
  for (size_t n = 0; n < packets.size(); ++n) {
    const Line line = ModulateOnce(SquareOptions(), packets[n]);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), sink.Bytes().begin() + static_cast<ptrdiff_t>(n * kVbiLineSamples)))
        << "line " << n;
  }
}

TEST(VbiFrameWriter, LayoutChecksAndSinkFailures) {
  std::string error;
  for (const int perField : {0, 17, -1}) {
    VbiFrameLayout layout;
    layout.packetsPerField = perField;
    EXPECT_FALSE(CheckFrameLayout(layout, &error)) << perField;
    EXPECT_EQ(error, "packets per field must be from 1 to 16");
  }
  const auto packets = Packets(3);
  CVbiModulator modulator{VbiModulatorOptions{}};
  // A frame waits for its packets, so the failure shows when the frame goes out.
  CFailingSink frameSink(0);
  CVbiFrameWriter frames(modulator, frameSink, VbiFrameLayout{});
  EXPECT_TRUE(frames.Add(packets[0].data()));
  EXPECT_FALSE(frames.Finish());
  // Raw lines go out one by one.
  CFailingSink lineSink(1);
  VbiFrameLayout raw;
  raw.rawLines = true;
  CVbiFrameWriter lines(modulator, lineSink, raw);
  EXPECT_TRUE(lines.Add(packets[0].data()));
  EXPECT_FALSE(lines.Add(packets[1].data()));
}

}  // namespace
}  // namespace ttx::tools

// The teletext line decoder: one typed suite runs every case against the
// fast decoder and against the plain reference, then the two are compared
// on many random, modulated and damaged lines, byte for byte and step for
// step.  Lines come from the VBI modulator or are built sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "LineDecoder.h"
#include "LineDecoderTestSupport.h"
#include "ReferenceLineDecoder.h"
#include "VbiModulator.h"

namespace ttx::vbi {
// Verdicts by name in assertion messages.
void PrintTo(LineVerdict verdict, std::ostream* os) { *os << LineVerdictName(verdict); }
}  // namespace ttx::vbi

namespace ttxtest {
namespace {

using ttx::tools::CVbiModulator;
using ttx::tools::VbiModulatorOptions;
using ttx::vbi::LineDiagnostics;
using ttx::vbi::LineVerdict;

// ---- The two implementations ------------------------------------------------

struct FastDecoder {
  static constexpr const char* kName = "Fast";
  static bool Decode(const uint8_t* line, size_t available, uint8_t offset, uint8_t* packet, LineDiagnostics* d) {
    return d != nullptr ? ttx::vbi::DecodeTeletextLine(line, available, offset, packet, d)
                        : ttx::vbi::DecodeTeletextLine(line, available, offset, packet);
  }
};

struct ReferenceDecoder {
  static constexpr const char* kName = "Reference";
  static bool Decode(const uint8_t* line, size_t available, uint8_t offset, uint8_t* packet, LineDiagnostics* d) {
    LineDiagnostics scratch;
    return ReferenceDecodeTeletextLine(line, available, offset, packet, d != nullptr ? d : &scratch);
  }
};

struct DecoderNames {
  template <typename T>
  static std::string GetName(int) {
    return T::kName;
  }
};

template <typename Decoder>
class LineDecoderTest : public testing::Test {
 protected:
  // Decodes `line` (all of it available unless `available` says less) into
  // a poisoned packet and checks the verdict; an accepted line must give
  // `expected`, a refused one must leave the packet alone.  Both calls, with
  // and without diagnostics, must answer the same.
  static LineDiagnostics CheckDecode(const char* file, int lineNo, const Line& line, LineVerdict verdict,
                                     const Packet* expected = nullptr, size_t available = SIZE_MAX,
                                     uint8_t offset = 0) {
    testing::ScopedTrace trace(file, lineNo, "CheckDecode");
    if (available == SIZE_MAX) available = line.size();
    Packet plain, packet;
    plain.fill(0xA5);
    packet.fill(0x5A);
    LineDiagnostics d;
    const bool decoded = Decoder::Decode(line.data(), available, offset, packet.data(), &d);
    const bool decodedPlain = Decoder::Decode(line.data(), available, offset, plain.data(), nullptr);
    EXPECT_EQ(decoded, verdict == LineVerdict::Packet) << "verdict " << ttx::vbi::LineVerdictName(d.verdict);
    EXPECT_EQ(decodedPlain, decoded);
    EXPECT_EQ(d.verdict, verdict) << "got " << ttx::vbi::LineVerdictName(d.verdict) << ", expected "
                                  << ttx::vbi::LineVerdictName(verdict);
    if (decoded) {
      EXPECT_EQ(plain, packet);
      if (expected != nullptr) {
        EXPECT_EQ(packet, *expected) << "got " << Hex(packet) << "\nexpected " << Hex(*expected);
      }
    } else {
      EXPECT_TRUE(AllBytes(packet, 0x5A)) << "refused line wrote " << Hex(packet);
      EXPECT_TRUE(AllBytes(plain, 0xA5)) << "refused line wrote " << Hex(plain);
    }
    return d;
  }
};

using Decoders = testing::Types<FastDecoder, ReferenceDecoder>;
TYPED_TEST_SUITE(LineDecoderTest, Decoders, DecoderNames);

#define CHECK_DECODE(...) this->CheckDecode(__FILE__, __LINE__, __VA_ARGS__)

// ---- The synthetic line -----------------------------------------------------

// Level 40, from sample 60 the run-in, 0x27 and the packet at 5.11255
// samples per bit, 1 bits at level 120, raised-cosine edges: the levels, the
// framing position and the clock must come out as worked by hand.
TYPED_TEST(LineDecoderTest, SyntheticLineDecodesWithTheExpectedLevelsAndClock) {
  const Packet packet = SamplePacket();
  const Line line = Modulate(packet, SyntheticOptions());
  const LineDiagnostics d = CHECK_DECODE(line, LineVerdict::Packet, &packet);
  EXPECT_EQ(d.blackLevel, 40u);
  EXPECT_EQ(d.threshold, 70u);
  EXPECT_EQ(d.slicingLevel, 79u);
  // The first rising edge the decoder measures is the third run-in bit's;
  // 14 more bits of run-in and 8 of framing code follow it.
  EXPECT_EQ(d.framingBits, 22);
  EXPECT_EQ(d.runInStart, 60u);
  // Edges one bit apart within a quarter sample, the clock phase within a
  // quarter sample of the third bit's centre.
  for (int n = 1; n < ttx::vbi::kRunInEdges; ++n) {
    SCOPED_TRACE(testing::Message() << "edge " << n);
    EXPECT_NEAR(static_cast<double>(d.edges[n]) - d.edges[n - 1], ttx::vbi::kBitPeriod, 1024.0);
  }
  const double phaseSample = d.base + d.phase / 4096.0;
  EXPECT_NEAR(phaseSample, 60.0 + 2.5 * 5.11255, 0.25);
  // The last bit read is 359 bit periods after the phase; its right-hand sample is the reach.
  EXPECT_EQ(d.reach, d.base + (d.phase + 357u * ttx::vbi::kBitPeriod) / 4096 + 2);
}

// Where the burst starts within the run-in window, and where it is too late.
TYPED_TEST(LineDecoderTest, BurstStartPositions) {
  struct Case {
    double start;
    LineVerdict verdict;
  };
  const Case cases[] = {
      {20.0, LineVerdict::Packet},   {60.0, LineVerdict::Packet},          {97.3, LineVerdict::Packet},
      {123.75, LineVerdict::Packet}, {180.0, LineVerdict::Packet},        {250.0, LineVerdict::NoRunIn},
      {600.0, LineVerdict::NoRunIn},
  };
  const Packet packet = SamplePacket();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start);
    VbiModulatorOptions options = SyntheticOptions();
    options.startSample = c.start;
    CHECK_DECODE(Modulate(packet, options), c.verdict, &packet);
  }
}

// Framing codes other than 0x27 are refused once 24 bits have gone by.
TYPED_TEST(LineDecoderTest, WrongFramingCodeIsRefused) {
  const uint8_t codes[] = {0xE4, 0x26, 0x25, 0x2F, 0xA7, 0x00, 0xFF, 0x55};
  const Packet packet = SamplePacket();
  for (uint8_t code : codes) {
    SCOPED_TRACE(testing::Message() << "framing code 0x" << std::hex << int{code});
    VbiModulatorOptions options = SyntheticOptions();
    options.framingCode = code;
    CHECK_DECODE(Modulate(packet, options), LineVerdict::NoFramingCode);
  }
}

// Lines built sample by sample, each ending at a different step.
TYPED_TEST(LineDecoderTest, EveryRefusalHasItsVerdict) {
  struct Case {
    const char* name;
    std::function<Line()> build;
    uint8_t offset;
    LineVerdict verdict;
  };
  const Packet packet = SamplePacket();
  const Case cases[] = {
      {"flat black", [] { return Flat(40); }, 0, LineVerdict::NoRunIn},
      {"all 255", [] { return Flat(255); }, 0, LineVerdict::NoRunIn},
      // Black level 0 makes the threshold 0; the climb never finds a lower sample.
      {"all 0", [] { return Flat(0); }, 0, LineVerdict::NoPeak},
      {"run-in below the threshold",
       [&] {
         VbiModulatorOptions o = SyntheticOptions();
         o.whiteLevel = 69;  // threshold 70
         return Modulate(packet, o);
       },
       0, LineVerdict::NoRunIn},
      // An offset above the black level wraps the swing: no sample reaches the threshold.
      {"offset above black", [&] { return Modulate(packet, SyntheticOptions()); }, 41, LineVerdict::NoRunIn},
      {"step up that never falls",
       [] {
         Line l = Flat(40);
         std::fill(l.begin() + 100, l.end(), 200);
         return l;
       },
       0, LineVerdict::NoPeak},
      {"spike then flat",
       [] {
         Line l = Flat(40);
         l[100] = 200;
         return l;
       },
       0, LineVerdict::NoTrough},
      {"nothing reaches the slicing level before 200",
       [] {
         Line l = Flat(40);
         l[100] = 200;
         std::fill(l.begin() + 150, l.begin() + 200, 41);
         std::fill(l.begin() + 200, l.begin() + 222, 255);
         return l;
       },
       0, LineVerdict::NoRisingEdge},
      {"edge straight after the trough, peak above the level",
       [] {
         Line l = Flat(40);
         l[100] = 200;
         l[101] = 100;
         std::fill(l.begin() + 102, l.begin() + 174, 150);
         return l;
       },
       0, LineVerdict::NoLowBeforeEdge},
      {"run-in cut after four bits",
       [&] {
         Line l = Modulate(packet, SyntheticOptions());
         std::fill(l.begin() + 81, l.end(), 40);
         return l;
       },
       0, LineVerdict::EdgesOutsideWindow},
      {"run-in slowed to ten samples per bit",
       [&] {
         VbiModulatorOptions o = SyntheticOptions();
         o.samplesPerBit = 20.0;
         return Modulate(packet, o);
       },
       0, LineVerdict::EdgesOutsideWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHECK_DECODE(c.build(), c.verdict, nullptr, SIZE_MAX, c.offset);
  }
}

// A scan that runs to the end of its window refuses the line for what it
// did not find when the data reach that far, and as a short line when the
// data end first.
TYPED_TEST(LineDecoderTest, WindowsEndingAtTheEndOfTheData) {
  struct Case {
    const char* name;
    Line line;
    size_t available;
    LineVerdict verdict;
  };
  Line spike = Flat(40);
  spike[100] = 200;
  Line cut = Modulate(SamplePacket(), SyntheticOptions());
  std::fill(cut.begin() + 81, cut.end(), 40);
  const Line synthetic = Modulate(SamplePacket(), SyntheticOptions());
  const Case cases[] = {
      {"black level, 15 samples", synthetic, 15, LineVerdict::ShortLine},
      {"black level, 16 samples", synthetic, 16, LineVerdict::ShortLine},
      {"flat, 199 samples", Flat(40), 199, LineVerdict::ShortLine},
      {"flat, 200 samples", Flat(40), 200, LineVerdict::NoRunIn},
      {"spike, 199 samples", spike, 199, LineVerdict::ShortLine},
      {"spike, 200 samples", spike, 200, LineVerdict::NoTrough},
      {"run-in cut, 299 samples", cut, 299, LineVerdict::ShortLine},
      {"run-in cut, 300 samples", cut, 300, LineVerdict::EdgesOutsideWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In a buffer that ends where the data do.
    const Line prefix(c.line.begin(), c.line.begin() + static_cast<ptrdiff_t>(c.available));
    CHECK_DECODE(prefix, c.verdict);
  }
}

// The clock phase is the first candidate, stepping from the first edge
// towards the second, with the least squared error (modulo 2^32) against the
// 13 bit centres; of equal errors the earlier wins.  The integer-built lines
// are seeds picked because two of their candidates tie.
TYPED_TEST(LineDecoderTest, PhaseIsTheEarliestCandidateWithTheLeastError) {
  struct Case {
    std::string name;
    Line line;
    bool tie;
  };
  VbiModulatorOptions noisy;
  noisy.noise = 3.0;
  noisy.seed = 99;
  VbiModulatorOptions slow = SyntheticOptions();
  slow.samplesPerBit = 5.14;
  const std::vector<Case> cases = {
      {"synthetic", Modulate(SamplePacket(), SyntheticOptions()), false},
      {"noisy", Modulate(SamplePacket(), noisy), false},
      {"slow clock", Modulate(SamplePacket(), slow), false},
      {"tie 14685", IntegerRunInLine(14685), true},
      {"tie 14888", IntegerRunInLine(14888), true},
      {"tie 19914", IntegerRunInLine(19914), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineDiagnostics d = CHECK_DECODE(c.line, LineVerdict::Packet);
    const int32_t first = static_cast<int32_t>(d.edges[0]), second = static_cast<int32_t>(d.edges[1]);
    ASSERT_LT(first, second);
    EXPECT_EQ(d.phaseStep, (second - first + 15) / 30);
    std::vector<std::pair<uint32_t, uint32_t>> candidates;  // error, phase
    for (int32_t h = first; h < second; h += d.phaseStep) {
      uint32_t error = 0;
      for (uint32_t j = 0; j < 13; ++j) {
        const uint32_t diff = static_cast<uint32_t>(h) + 20941u * j - d.centres[j];
        error += diff * diff;
      }
      candidates.emplace_back(error, static_cast<uint32_t>(h));
    }
    EXPECT_GE(candidates.size(), 29u);
    EXPECT_LE(candidates.size(), 31u);
    // stable_sort keeps equal errors in candidate order: the front is the winner.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(d.phase, candidates[0].second);
    EXPECT_EQ(d.phaseError, candidates[0].first);
    EXPECT_EQ(candidates[0].first == candidates[1].first, c.tie)
        << "best errors " << candidates[0].first << " and " << candidates[1].first;
  }
}

// A bit whose position falls exactly halfway between two samples one level
// apart, around the slicing level, takes the later sample's side: the
// interpolated step of a half rounds up.  The bit is placed past sample 300,
// beyond everything that sets the level and the clock, so only the rounding
// decides it; the line start is nudged until some packet bit lands there.
TYPED_TEST(LineDecoderTest, InterpolationRoundsHalfwayTowardsTheLaterSample) {
  const Packet packet = SamplePacket();
  for (const bool falling : {true, false}) {
    SCOPED_TRACE(falling ? "falling pair" : "rising pair");
    bool placed = false;
    for (int nudge = 0; nudge < 64 && !placed; ++nudge) {
      VbiModulatorOptions options = SyntheticOptions();
      options.startSample = 60.0 + nudge / 64.0;
      Line line = Modulate(packet, options);
      LineDiagnostics d;
      Packet got;
      if (!TypeParam::Decode(line.data(), line.size(), 0, got.data(), &d)) continue;
      for (int j = d.framingBits; j < d.framingBits + 336 && !placed; ++j) {
        const uint32_t h = d.phase + static_cast<uint32_t>(j) * ttx::vbi::kBitPeriod;
        const size_t k = d.base + (h >> 12);
        if ((h & 4095) != 2048 || k < 310) continue;
        placed = true;
        const uint8_t level = static_cast<uint8_t>(d.slicingLevel);
        line[k] = falling ? level : static_cast<uint8_t>(level - 1);
        line[k + 1] = falling ? static_cast<uint8_t>(level - 1) : level;
        // Halfway from S to S-1 gives S-1 (a 0); from S-1 to S gives S (a 1).
        Packet expected = packet;
        const int bit = j - d.framingBits;
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        expected[static_cast<size_t>(bit / 8)] = falling ? expected[static_cast<size_t>(bit / 8)] & ~mask
                                                         : expected[static_cast<size_t>(bit / 8)] | mask;
        SCOPED_TRACE(testing::Message() << "start " << options.startSample << ", packet bit " << bit << " at sample "
                                        << k << ".5");
        CHECK_DECODE(line, LineVerdict::Packet, &expected);
      }
    }
    EXPECT_TRUE(placed) << "no start put a packet bit halfway between two samples";
  }
}

// No line shorter than the first 300 samples can give a packet, and none
// makes the decoder read past its end: every prefix sits in a buffer of
// exactly its size, so a sanitizer build catches a stray read.
TYPED_TEST(LineDecoderTest, PrefixesOfUpTo300SamplesAreShortLines) {
  const Line line = Modulate(SamplePacket(), SyntheticOptions());
  for (size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    const Line prefix(line.begin(), line.begin() + static_cast<ptrdiff_t>(length));
    Packet packet;
    packet.fill(0x5A);
    LineDiagnostics d;
    EXPECT_FALSE(TypeParam::Decode(prefix.empty() ? nullptr : prefix.data(), length, 0, packet.data(), &d));
    EXPECT_EQ(d.verdict, LineVerdict::ShortLine) << "got " << ttx::vbi::LineVerdictName(d.verdict);
  }
}

// The decoder needs exactly `reach` samples: one fewer is a short line,
// anything from `reach` on decodes the same, also in a buffer that ends there.
TYPED_TEST(LineDecoderTest, ReachIsExactlyTheSamplesNeeded) {
  const Packet packet = SamplePacket();
  for (double start : {60.0, 180.0}) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    VbiModulatorOptions options = SyntheticOptions();
    options.startSample = start;
    const Line line = Modulate(packet, options);
    const LineDiagnostics d = CHECK_DECODE(line, LineVerdict::Packet, &packet);
    ASSERT_GT(d.reach, 1800u);
    ASSERT_LE(d.reach, line.size());
    const Line exact(line.begin(), line.begin() + static_cast<ptrdiff_t>(d.reach));
    CHECK_DECODE(exact, LineVerdict::Packet, &packet);
    const Line shorter(line.begin(), line.begin() + static_cast<ptrdiff_t>(d.reach - 1));
    CHECK_DECODE(shorter, LineVerdict::ShortLine);
    for (size_t available = d.reach - 40; available < d.reach; available += 7) {
      CHECK_DECODE(line, LineVerdict::ShortLine, nullptr, available);
    }
  }
}

// Lines packed closer than the decoder's reach: it reads on into the next
// line's samples as long as the caller's data goes on.
TYPED_TEST(LineDecoderTest, ReadsIntoTheFollowingLineWithinTheData) {
  const Packet packet = SamplePacket();
  const Line full = Modulate(packet, SyntheticOptions());
  constexpr size_t kStride = 1024;
  const Line twoLines(full.begin(), full.begin() + 2 * kStride);
  CHECK_DECODE(twoLines, LineVerdict::Packet, &packet);             // first line, the whole buffer after it
  CHECK_DECODE(twoLines, LineVerdict::ShortLine, nullptr, kStride);  // first line on its own
}

// Every packet of a real service, modulated clean, comes back byte for byte.
TYPED_TEST(LineDecoderTest, EveryPacketOfARecordedServiceRoundTrips) {
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  const std::vector<Packet> packets = ReadT42(path);
  ASSERT_GT(packets.size(), 8000u);
  CVbiModulator modulator{VbiModulatorOptions{}};
  Line line(ttx::tools::kVbiLineSamples);
  size_t decoded = 0;
  for (size_t n = 0; n < packets.size(); ++n) {
    modulator.ModulateLine(packets[n].data(), line.data(), line.size());
    Packet packet;
    if (TypeParam::Decode(line.data(), line.size(), 0, packet.data(), nullptr) && packet == packets[n]) {
      ++decoded;
    } else {
      ADD_FAILURE() << "packet " << n << " " << Hex(packets[n]) << " not recovered";
      if (n - decoded > 5) break;
    }
  }
  EXPECT_EQ(decoded, packets.size());
}

// ---- Fast against reference ---------------------------------------------------

bool SameDiagnostics(const LineDiagnostics& a, const LineDiagnostics& b) {
  return a.verdict == b.verdict && a.blackLevel == b.blackLevel && a.threshold == b.threshold &&
         a.runInStart == b.runInStart && a.slicingStart == b.slicingStart && a.slicingLevel == b.slicingLevel &&
         a.base == b.base && std::equal(std::begin(a.edges), std::end(a.edges), std::begin(b.edges)) &&
         std::equal(std::begin(a.centres), std::end(a.centres), std::begin(b.centres)) &&
         a.phaseStep == b.phaseStep && a.phase == b.phase && a.phaseError == b.phaseError &&
         a.framingBits == b.framingBits && a.reach == b.reach;
}

// Diagnostics compared field by field, so a disagreement names the step.
void ExpectSameDiagnostics(const LineDiagnostics& fast, const LineDiagnostics& ref) {
  EXPECT_EQ(fast.verdict, ref.verdict) << ttx::vbi::LineVerdictName(fast.verdict) << " against "
                                       << ttx::vbi::LineVerdictName(ref.verdict);
  EXPECT_EQ(fast.blackLevel, ref.blackLevel);
  EXPECT_EQ(fast.threshold, ref.threshold);
  EXPECT_EQ(fast.runInStart, ref.runInStart);
  EXPECT_EQ(fast.slicingStart, ref.slicingStart);
  EXPECT_EQ(fast.slicingLevel, ref.slicingLevel);
  EXPECT_EQ(fast.base, ref.base);
  for (int n = 0; n < ttx::vbi::kRunInEdges; ++n) EXPECT_EQ(fast.edges[n], ref.edges[n]) << "edge " << n;
  for (int j = 0; j < ttx::vbi::kBitCentres; ++j) EXPECT_EQ(fast.centres[j], ref.centres[j]) << "centre " << j;
  EXPECT_EQ(fast.phaseStep, ref.phaseStep);
  EXPECT_EQ(fast.phase, ref.phase);
  EXPECT_EQ(fast.phaseError, ref.phaseError);
  EXPECT_EQ(fast.framingBits, ref.framingBits);
  EXPECT_EQ(fast.reach, ref.reach);
}

// Both decoders, the fast one with and without diagnostics, on one line;
// true when all three agree, else the differences are reported.
bool Agree(const uint8_t* line, size_t available, uint8_t offset, LineVerdict* verdict) {
  Packet fast, plain, ref;
  fast.fill(0x11), plain.fill(0x22), ref.fill(0x33);
  LineDiagnostics fd, rd;
  const bool fastOk = ttx::vbi::DecodeTeletextLine(line, available, offset, fast.data(), &fd);
  const bool plainOk = ttx::vbi::DecodeTeletextLine(line, available, offset, plain.data());
  const bool refOk = ReferenceDecodeTeletextLine(line, available, offset, ref.data(), &rd);
  *verdict = rd.verdict;
  // A refused line leaves each packet as poisoned; an accepted one fills it.
  const bool same = fastOk == refOk && plainOk == refOk && SameDiagnostics(fd, rd) &&
                    (refOk ? fast == ref && plain == ref : AllBytes(fast, 0x11) && AllBytes(plain, 0x22) && AllBytes(ref, 0x33));
  if (!same) {
    EXPECT_EQ(fastOk, refOk);
    EXPECT_EQ(plainOk, refOk);
    EXPECT_EQ(fast, refOk ? ref : fast) << "fast " << Hex(fast) << "\nref  " << Hex(ref);
    EXPECT_EQ(plain, refOk ? ref : plain) << "plain " << Hex(plain) << "\nref   " << Hex(ref);
    ExpectSameDiagnostics(fd, rd);
    ADD_FAILURE() << "the decoders disagree";
  }
  return same;
}

// Seeded random lines of every kind the decoder meets, and worse: modulated
// with random levels, clocks, positions, blur and noise; damaged by spans of
// constant or random samples; quantised to coarse levels; pure noise; slow
// random walks; cut short.
// Both decoders must give the same answer, bytes and every intermediate
// value; and the lines must reach every verdict, so no step goes unchecked.
TEST(LineDecoderAgreement, FastMatchesReferenceOnRandomAndModulatedLines) {
  CTestRandom random(20240601);
  std::map<LineVerdict, int> verdicts;
  int disagreements = 0;
  constexpr int kLines = 40000;
  constexpr size_t kBuffer = 2600;  // room past a 2048-sample line, as a frame's next line gives
  Line buffer(kBuffer);
  for (int n = 0; n < kLines && disagreements < 5; ++n) {
    const int kind = random.Between(0, 12);
    std::string what;
    if (kind <= 5 || kind >= 10) {
      VbiModulatorOptions o = RandomOptions(random);
      what = "modulated";
      if (kind >= 11) {
        // Hard edges, no blur or noise, simple clocks and positions: exact
        // interpolation ties and equal phase errors turn up here.
        what = "exact";
        o.transition = 0.0, o.blur = 0.0, o.noise = 0.0, o.gain = 1.0, o.offset = 0.0;
        o.startSample = random.Between(16, 120) + 0.5 * random.Between(0, 1);
        const double clocks[] = {5.0, 5.11255, 5.125, 5.25, 5.5, 4.875};
        o.samplesPerBit = clocks[random.Between(0, 5)];
        o.blackLevel = random.Between(0, 100);
        o.whiteLevel = o.blackLevel + random.Between(1, 100);
      }
      Packet packet;
      for (uint8_t& b : packet) b = static_cast<uint8_t>(random.Between(0, 255));
      CVbiModulator modulator(o);
      modulator.ModulateLine(packet.data(), buffer.data(), buffer.size());
      if (kind == 5) {
        what = "damaged";
        for (int spans = random.Between(1, 4); spans > 0; --spans) {
          const size_t at = static_cast<size_t>(random.Between(0, 400));
          const size_t length = static_cast<size_t>(random.Between(1, 60));
          const bool constant = random.Between(0, 1) == 0;
          const uint8_t value = static_cast<uint8_t>(random.Between(0, 255));
          for (size_t k = at; k < at + length && k < buffer.size(); ++k) {
            buffer[k] = constant ? value : static_cast<uint8_t>(random.Between(0, 255));
          }
        }
      }
      if (kind == 10) {
        // Coarse levels: runs of samples exactly at the slicing level, the
        // ties every comparison must break the same way.
        what = "quantised";
        const int stepSize = random.Between(2, 12);
        for (uint8_t& v : buffer) v = static_cast<uint8_t>(v / stepSize * stepSize);
      }
    } else if (kind == 6) {
      what = "noise";
      for (uint8_t& s : buffer) s = static_cast<uint8_t>(random.Between(0, 255));
    } else if (kind == 7) {
      what = "random walk";
      int level = random.Between(0, 255);
      for (uint8_t& s : buffer) {
        level = std::clamp(level + random.Between(-12, 12), 0, 255);
        s = static_cast<uint8_t>(level);
      }
    } else {
      what = "few levels";  // square-ish waves of random periods: many exact ties with the levels
      const int period = random.Between(2, 14);
      const uint8_t lo = static_cast<uint8_t>(random.Between(0, 120));
      const uint8_t hi = static_cast<uint8_t>(random.Between(lo, 255));
      for (size_t k = 0; k < buffer.size(); ++k) {
        buffer[k] = (k / static_cast<size_t>(period)) % 2 == 0 ? lo : hi;
        if (random.Between(0, 9) == 0) buffer[k] = static_cast<uint8_t>((lo + hi) / 2);
      }
      for (size_t k = 0; k < 16; ++k) buffer[k] = lo;
    }
    // Mostly the whole buffer; sometimes a line cut anywhere, or just at
    // either side of a window's end.
    size_t available = kBuffer;
    const int cut = random.Between(0, 7);
    if (cut <= 1) available = static_cast<size_t>(random.Between(0, static_cast<int>(kBuffer)));
    if (cut == 2) available = static_cast<size_t>(random.Between(198, 202));
    if (cut == 3) available = static_cast<size_t>(random.Between(298, 302));
    const uint8_t offset = random.Between(0, 7) == 0 ? static_cast<uint8_t>(random.Between(0, 255)) : 0;
    // The decoders see only `available` samples, in a buffer that ends there.
    const Line line(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(available));
    SCOPED_TRACE(testing::Message() << "line " << n << " (" << what << "), available " << available << ", offset "
                                    << int{offset});
    LineVerdict verdict;
    if (!Agree(line.empty() ? nullptr : line.data(), available, offset, &verdict)) ++disagreements;
    ++verdicts[verdict];
  }
  std::string histogram;
  for (const auto& [verdict, count] : verdicts) {
    histogram += std::string(ttx::vbi::LineVerdictName(verdict)) + " " + std::to_string(count) + "  ";
  }
  std::printf("verdicts over %d lines: %s\n", kLines, histogram.c_str());
  for (int v = 0; v <= static_cast<int>(LineVerdict::NoFramingCode); ++v) {
    const auto verdict = static_cast<LineVerdict>(v);
    EXPECT_GE(verdicts[verdict], 20) << "too few lines ended with " << ttx::vbi::LineVerdictName(verdict);
  }
}

// The framing code sought in every way a line can present it: each of the
// 256 codes, with first packet bits that complete 0x27 one or two bits late
// or not at all, each line whole and cut just before and after the sample
// that the 21st to 26th bit from the clock phase needs.  The decoders must
// agree on all of them; the lines must find the code after 22, 23 and 24
// bits, miss it, and run out of samples while looking for it.
TEST(LineDecoderAgreement, FramingCodeAtEveryPositionAndCut) {
  const uint8_t firstBytes[] = {0x00, 0x01, 0x02, 0x03, 0xFF};
  std::map<int, int> foundAfter;  // framing bits -> lines
  std::map<LineVerdict, int> verdicts;
  int disagreements = 0;
  for (int code = 0; code <= 255 && disagreements < 5; ++code) {
    for (uint8_t first : firstBytes) {
      VbiModulatorOptions options = SyntheticOptions();
      options.framingCode = static_cast<uint8_t>(code);
      Packet packet = SamplePacket();
      packet[0] = first;
      const Line line = Modulate(packet, options);
      LineDiagnostics d;
      Packet scratch;
      ReferenceDecodeTeletextLine(line.data(), line.size(), 0, scratch.data(), &d);
      ASSERT_NE(d.phase, 0u) << "code " << code << ": the run-in must set a clock phase";
      std::vector<size_t> cuts = {line.size()};
      for (uint32_t bit = 21; bit <= 26; ++bit) {
        // The samples up to and including this bit's pair.
        const size_t needed = d.base + ((d.phase + bit * ttx::vbi::kBitPeriod) >> 12) + 2;
        cuts.insert(cuts.end(), {needed - 1, needed});
      }
      for (size_t available : cuts) {
        SCOPED_TRACE(testing::Message() << "framing code 0x" << std::hex << code << ", first byte 0x" << int{first}
                                        << std::dec << ", available " << available);
        const Line cut(line.begin(), line.begin() + static_cast<ptrdiff_t>(available));
        LineVerdict verdict;
        if (!Agree(cut.data(), available, 0, &verdict)) ++disagreements;
        ++verdicts[verdict];
        LineDiagnostics cd;
        ReferenceDecodeTeletextLine(cut.data(), available, 0, scratch.data(), &cd);
        if (cd.framingBits != 0) ++foundAfter[cd.framingBits];
      }
    }
  }
  for (int bits : {22, 23, 24}) EXPECT_GT(foundAfter[bits], 0) << "no line found the code after " << bits << " bits";
  EXPECT_GT(verdicts[LineVerdict::NoFramingCode], 0);
  EXPECT_GT(verdicts[LineVerdict::ShortLine], 0);
  EXPECT_GT(verdicts[LineVerdict::Packet], 0);
}

// A buffer of lines: teletext on lines 0 and 2 of four, line 1 and 3 black.
TEST(DecodeTeletextLines, LinesInOrderUpToTheLimitAndNeverPastTheEnd) {
  constexpr size_t kStride = ttx::tools::kVbiLineSamples;
  CVbiModulator modulator{VbiModulatorOptions{}};
  std::vector<uint8_t> buffer(4 * kStride, 0);
  Packet first{}, second{};
  first.fill(0x15);
  second.fill(0x49);
  modulator.ModulateLine(first.data(), buffer.data(), kStride);
  modulator.ModulateLine(second.data(), buffer.data() + 2 * kStride, kStride);
  uint8_t packets[4][ttx::vbi::kLinePacketSize] = {};

  EXPECT_EQ(ttx::vbi::DecodeTeletextLines(buffer.data(), buffer.size(), kStride, packets, 4), 2);
  EXPECT_EQ(std::memcmp(packets[0], first.data(), first.size()), 0);
  EXPECT_EQ(std::memcmp(packets[1], second.data(), second.size()), 0);
  EXPECT_EQ(ttx::vbi::DecodeTeletextLines(buffer.data(), buffer.size(), kStride, packets, 1), 1) << "the limit";
  EXPECT_EQ(ttx::vbi::DecodeTeletextLines(buffer.data(), buffer.size(), 0, packets, 4), 0) << "stride 0";
  EXPECT_EQ(ttx::vbi::DecodeTeletextLines(buffer.data(), 2 * kStride + 300, kStride, packets, 4), 1)
      << "the second teletext line is cut by the end";
  EXPECT_EQ(ttx::vbi::DecodeTeletextLines(buffer.data(), buffer.size(), SIZE_MAX, packets, 4), 1)
      << "a stride past the data: the first line only";
}

}  // namespace
}  // namespace ttxtest

// The teletext service generator: its calendar, the packets it builds
// (decoded with the server's packet coding), and a recording of the whole
// service, in parallel and in serial transmission, read back through the
// dump reader and checked against what the generator says it put on air.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BroadcastTime.h"
#include "DumpFile.h"
#include "PacketBuilder.h"
#include "PacketCoding.h"
#include "ServiceModel.h"
#include "ServiceRecording.h"
#include "ServiceTransmitter.h"

namespace ttx::gen {
namespace {

// ---- Decoding through the server's packet coding ---------------------------------

int Nibble(const Packet& packet, int position) {
  // Decodes one Hamming 8/4 byte with the server's decoder. A decode error is recorded as a
  // failure without stopping the test, and the value is returned either way.
  int error = 0;
  const int value = Hamming84Decode(packet.data(), position, &error);
  EXPECT_EQ(error, 0) << "byte " << position << " is not Hamming 8/4";
  return value;
}

// Bytes first..first+size-1 without their parity bits; each MUST have odd parity.
std::string Text(const Packet& packet, int first, int size) {
  std::string text;
  for (int i = first; i < first + size; ++i) {
    EXPECT_EQ(HasOddParity(packet.data(), i), 1) << "byte " << i << " has even parity";
    // Masking with 0x7F drops the parity bit after it has been checked, leaving the 7-bit
    // character.
    text += static_cast<char>(packet[static_cast<size_t>(i)] & 0x7F);
  }
  return text;
}

// A link takes six Hamming bytes starting at position: page units, page tens, then four subcode
// nibbles. Spare bits in the second and fourth subcode nibbles carry a 3-bit offset, which is
// XORed with the carrier's magazine.
PageLink DecodeLink(const Packet& packet, int position, int carrierMagazine) {
  const int s2 = Nibble(packet, position + 3);
  const int s4 = Nibble(packet, position + 5);
  // Bit 3 of the nibble at +3 becomes bit 0 of the offset, and bits 3 and 2 of the nibble at +5
  // become bits 1 and 2. For example, 0x8 and 0xC give 1 | 3 << 1 = 7, so a link carried in
  // magazine 3 points at magazine 3 ^ 7 = 4.
  const int m = (s2 >> 3) | (s4 >> 2) << 1;
  PageLink link;
  link.magazine = carrierMagazine ^ m;
  link.page = Nibble(packet, position) | Nibble(packet, position + 1) << 4;
  // The 14-bit subcode is built as follows: low two bits of the +5 nibble to bits 12-13, the +4
  // nibble to bits 8-11, low three bits of the +3 nibble to bits 4-6, and the +2 nibble to bits
  // 0-3.
  link.subcode = static_cast<uint16_t>((s4 & 3) << 12 | Nibble(packet, position + 4) << 8 | (s2 & 7) << 4 |
                                       Nibble(packet, position + 2));
  return link;
}

int NationalOptionOf(const Packet& header) {
  // C12, C13 and C14 weigh 4, 2 and 1, giving an option from 0 to 7. For example, C12 and C14 set
  // give 5.
  return 4 * HeaderHasControl(header.data(), Control::C12) + 2 * HeaderHasControl(header.data(), Control::C13) +
         HeaderHasControl(header.data(), Control::C14);
}

// C4-C10 as a control set.
ControlSet PageControlsOf(const Packet& header) {
  // C11 is left out on purpose; the header test adds it back on its own.
  ControlSet set = 0;
  for (Control bit : {Control::C4, Control::C5, Control::C6, Control::C7, Control::C8, Control::C9, Control::C10}) {
    if (HeaderHasControl(header.data(), bit)) set |= ControlBit(bit);
  }
  return set;
}

// ---- Calendar --------------------------------------------------------------------

TEST(BroadcastTime, KnownDatesGiveTheirWeekdayAndModifiedJulianDay) {
  // Each text must parse to these Unix seconds, format back to the header date and clock, and give
  // this Modified Julian Day. The last case, with a T separator, must parse like the others.
  const struct {
    const char* text;
    int64_t seconds;
    const char* date;
    const char* clock;
    int64_t mjd;
  } kCases[] = {
      {"1970-01-01 00:00:00", 0, "Thu 01 Jan", "00:00:00", 40587},
      {"1982-01-31 23:59:59", 381369599, "Sun 31 Jan", "23:59:59", 45000},
      {"2000-02-29 12:00:00", 951825600, "Tue 29 Feb", "12:00:00", 51603},
      {"2005-01-07 12:34:56", 1105101296, "Fri 07 Jan", "12:34:56", 53377},
      {"2099-12-31T23:59:59", 4102444799, "Thu 31 Dec", "23:59:59", 88068},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 makes a parse that reports success without writing the output fail the next
    // check.
    int64_t seconds = -1;
    ASSERT_TRUE(ParseCivilTime(c.text, &seconds));
    EXPECT_EQ(seconds, c.seconds);
    const CivilTime time = CivilFromUnix(seconds);
    EXPECT_EQ(HeaderDate(time), c.date);
    EXPECT_EQ(HeaderClock(time), c.clock);
    EXPECT_EQ(ModifiedJulianDay(seconds), c.mjd);
  }
}

TEST(BroadcastTime, RefusesAnyOtherText) {
  // Refused inputs include a missing time or seconds, a trailing space, unpadded fields, wrong
  // separators, dates that do not exist (2002 is no leap year), out-of-range fields, and years
  // before 1970 or from 2100.
  for (const char* text : {"",
                           "2002-06-05",
                           "2002-06-05 12:00",
                           "2002-06-05 12:00:00 ",
                           "2002-6-05 12:00:00",
                           "2002-06-05 12:00:0x",
                           "2002/06/05 12:00:00",
                           "2002-06-05_12:00:00",
                           "2002-02-29 12:00:00",
                           "2002-04-31 12:00:00",
                           "2002-13-01 12:00:00",
                           "2002-00-10 12:00:00",
                           "2002-06-00 12:00:00",
                           "2002-06-05 24:00:00",
                           "2002-06-05 12:60:00",
                           "2002-06-05 12:00:60",
                           "1969-12-31 23:59:59",
                           "2100-01-01 00:00:00",
                           "-002-06-05 12:00:00",
                           "2002-06- 5 12:00:00"}) {
    SCOPED_TRACE(text);
    int64_t seconds = 12345;
    EXPECT_FALSE(ParseCivilTime(text, &seconds));
    EXPECT_EQ(seconds, 12345) << "a refused text must leave the output alone";
  }
}

// ---- Packets -----------------------------------------------------------------------

TEST(PacketBuilder, HeadersDecodeToTheirFields) {
  // Every control from C4 to C11, for the case that sets them all.
  const ControlSet all = static_cast<ControlSet>(
      ControlBit(Control::C4) | ControlBit(Control::C5) | ControlBit(Control::C6) | ControlBit(Control::C7) |
      ControlBit(Control::C8) | ControlBit(Control::C9) | ControlBit(Control::C10) | ControlBit(Control::C11));
  const HeaderFields kCases[] = {
      {1, 0x00, 0x0000, 0, 0},
      {0, 0x88, 0x0000, static_cast<ControlSet>(ControlBit(Control::C4) | ControlBit(Control::C6)), 1},
      {7, 0xFF, kNoSubcode, ControlBit(Control::C11), 2},
      {3, 0x2A, 0x0012, static_cast<ControlSet>(ControlBit(Control::C5) | ControlBit(Control::C9)), 4},
      {5, 0x99, 0x2579, all, 7},
  };
  for (const HeaderFields& f : kCases) {
    SCOPED_TRACE("page " + PageName(f.magazine, f.page));
    // The text is longer than 32 characters; only the first 32 fit in bytes 10 to 41, and the rest
    // is cut.
    const Packet header = HeaderPacket(f, "\x03TESTTV\x07 page text that is too long to fit");
    EXPECT_TRUE(IsAddressValid(header.data()));
    EXPECT_TRUE(IsHeaderValid(header.data()));
    EXPECT_EQ(PacketMagazine(header.data()), f.magazine);
    EXPECT_EQ(PacketNumber(header.data()), 0);
    EXPECT_EQ(HeaderPageNumber(header.data()), f.page);
    EXPECT_EQ(HeaderSubcode(header.data()), f.subcode);
    // PageControlsOf covers only C4 to C10, so C11 is added back before comparing with the full
    // set.
    EXPECT_EQ(PageControlsOf(header) | (HeaderHasControl(header.data(), Control::C11) ? ControlBit(Control::C11) : 0),
              f.controls);
    EXPECT_EQ(NationalOptionOf(header), f.nationalOption);
    EXPECT_EQ(Text(header, 10, 32), std::string("\x03TESTTV\x07 page text that is too l"));
  }
}

TEST(PacketBuilder, DisplayRowsCarryTheirTextPaddedOrCut) {
  const Packet shortRow = DisplayRowPacket(0, 24, "\x01Next");
  EXPECT_EQ(PacketMagazine(shortRow.data()), 0);
  EXPECT_EQ(PacketNumber(shortRow.data()), 24);
  // A short text is padded with spaces to the 40 columns of bytes 2 to 41, and a long one is cut
  // at 40.
  EXPECT_EQ(Text(shortRow, 2, 40), "\x01Next" + std::string(35, ' '));
  const Packet longRow = DisplayRowPacket(6, 1, std::string(50, 'x'));
  EXPECT_EQ(PacketMagazine(longRow.data()), 6);
  EXPECT_EQ(PacketNumber(longRow.data()), 1);
  EXPECT_EQ(Text(longRow, 2, 40), std::string(40, 'x'));
}

TEST(PacketBuilder, LinkPacketsDecodeToTheirLinks) {
  // The links mix the carrier's own magazine with others, and kNoSubcode with explicit subcodes,
  // so the magazine XOR and all subcode bits are exercised.
  const std::array<PageLink, 6> links = {PageLink{3, 0x45, kNoSubcode}, PageLink{4, 0x00, kNoSubcode},
                                         PageLink{0, 0x88, 0x0001},     PageLink{1, 0x00, 0x3A5F},
                                         PageLink{3, 0x00, kNoSubcode}, PageLink{0, 0xFF, kNoSubcode}};
  const Packet packet = LinkPacket(3, links);
  EXPECT_EQ(PacketMagazine(packet.data()), 3);
  EXPECT_EQ(PacketNumber(packet.data()), 27);
  EXPECT_EQ(DesignationCode(packet.data()), 0);
  EXPECT_TRUE(IsLinkPacketValid(packet.data()));
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE("link " + std::to_string(i));
    // Link i starts at byte 3 + 6i, so the six links fill bytes 3 to 38, and byte 39 holds the
    // link control.
    const PageLink got = DecodeLink(packet, 3 + 6 * static_cast<int>(i), 3);
    EXPECT_EQ(got.magazine, links[i].magazine);
    EXPECT_EQ(got.page, links[i].page);
    EXPECT_EQ(got.subcode, links[i].subcode);
  }
  EXPECT_EQ(Nibble(packet, 39) & 0x8, 0x8) << "the link control must show row 24";
}

TEST(PacketBuilder, EnhancementPacketsCarryTheirTripletsThenTerminations) {
  const Triplet triplets[] = {{TripletRowAddress(24), 0x04, 0}, {5, 0x12, 'e'}, {39, 0x0F, 0x56}};
  // Three triplets are given; every remaining slot up to kTripletsPerPacket must hold the
  // termination triplet.
  const Packet packet = EnhancementPacket(2, 3, triplets);
  EXPECT_EQ(PacketNumber(packet.data()), 26);
  EXPECT_EQ(DesignationCode(packet.data()), 3);
  EXPECT_TRUE(IsTripletPacketValid(packet.data()));
  for (int i = 0; i < kTripletsPerPacket; ++i) {
    SCOPED_TRACE("triplet " + std::to_string(i));
    int error = 0;
    // Triplet i is coded in the three bytes starting at 3 + 3i.
    const int32_t value = Hamming2418Decode(packet.data(), 3 + 3 * i, &error);
    EXPECT_EQ(error, 0);
    const Triplet want = i < 3 ? triplets[i] : kTerminationTriplet;
    EXPECT_EQ(TripletAddress(value), want.address);
    EXPECT_EQ(TripletModeBits(value), want.mode);
    EXPECT_EQ(TripletData(value), want.data);
  }
  EXPECT_EQ(TripletAddress(Hamming2418Decode(packet.data(), 3)), 40) << "row 24 is row address 40";
}

TEST(PacketBuilder, ServiceDataCarriesInitialPageDateTimeAndStatus) {
  // 2005-01-07 12:34:56 UTC: Modified Julian Date 53377, each digit plus 1.
  const Packet packet = ServiceDataPacket({PageLink{1, 0x00, kNoSubcode}, 0x1234, 1105101296, "TESTTV Teletext"});
  EXPECT_EQ(PacketMagazine(packet.data()), 0);
  EXPECT_EQ(PacketNumber(packet.data()), 30);
  EXPECT_EQ(DesignationCode(packet.data()), 0);
  EXPECT_TRUE(IsServiceFormat1Valid(packet.data()));
  const PageLink initial = DecodeLink(packet, 3, 0);
  EXPECT_EQ(initial.magazine, 1);
  EXPECT_EQ(initial.page, 0x00);
  EXPECT_EQ(initial.subcode, kNoSubcode);
  // The 0x1234 value must appear in bytes 9 and 10 as two plain bytes, high byte first.
  EXPECT_EQ(packet[9], 0x12);
  EXPECT_EQ(packet[10], 0x34);
  const uint8_t expected[] = {0x06, 0x44, 0x88, 0x23, 0x45, 0x67};
  // Bytes 12 to 17 hold the date and time as nibbles, laid out the way the digit lambda in
  // ServiceDataGoesOutEverySecondWithTheTime reads them.
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(packet[12 + i], expected[i]) << "byte " << 12 + i;
  // The 20-character status field is padded with spaces.
  EXPECT_EQ(Text(packet, 22, 20), "TESTTV Teletext     ");
}

TEST(PacketBuilder, PageNamesAreMagazineThenTwoHexDigits) {
  EXPECT_EQ(PageName(1, 0x23), "123");
  // Magazine 0 is named with the digit 8.
  EXPECT_EQ(PageName(0, 0xFF), "8FF");
  EXPECT_EQ(PageName(7, 0xA5), "7A5");
}

// ---- A recorded service ---------------------------------------------------------------

constexpr int64_t kStartTime = 1105142370;    // 2005-01-07 23:59:30 UTC: the clock passes midnight
constexpr int64_t kFields = 3000;             // 60 s: every subpage and caption goes out
constexpr uint32_t kFirstStamp = 0xFFFFFF00;  // the stamps wrap through zero
const char kStation[] = "TESTTV";

// One record read back from the dump: its stamp and its rows as packets, in file order.
struct Field {
  uint32_t stamp = 0;
  std::vector<Packet> packets;
};

// The transmitter stays alive with the recording, so tests can query FieldsSent and Delivered
// after all fields have gone out.
struct Recording {
  Service service;
  std::unique_ptr<CServiceTransmitter> transmitter;
  std::vector<uint8_t> file;
  std::vector<Field> fields;
};

// Builds the service for a seed, writes the given number of fields through the dump writer into
// memory, then reads the bytes back into fields. A write or read fault is recorded as a failure,
// but whatever was read is still returned.
std::unique_ptr<Recording> Record(uint64_t seed, bool serial, int64_t fields) {
  auto recording = std::make_unique<Recording>();
  recording->service = BuildService({seed, kStation});
  recording->transmitter =
      std::make_unique<CServiceTransmitter>(recording->service, TransmitterOptions{serial, 20, kStartTime});
  CMemoryByteSink sink;
  CDumpWriter writer(sink);
  EXPECT_TRUE(RecordFields(*recording->transmitter, fields, kFirstStamp, writer)) << writer.Fault().message;
  recording->file = sink.Bytes();

  CMemoryByteSource source(recording->file.data(), recording->file.size());
  CDumpReader reader(source);
  const auto frame = std::make_unique<DumpFrame>();
  DumpRecord record;
  DumpStatus status;
  // One frame is reused for every record; only its first record.rows rows are copied into the
  // field.
  while ((status = reader.Next(record, *frame)) == DumpStatus::Record) {
    Field field{record.stamp, std::vector<Packet>(static_cast<size_t>(record.rows))};
    for (int i = 0; i < record.rows; ++i)
      std::copy_n(frame->rows[i], kPacketSize, field.packets[static_cast<size_t>(i)].begin());
    recording->fields.push_back(std::move(field));
  }
  // Reading must end with the End status, not stop on a fault partway through.
  EXPECT_EQ(status, DumpStatus::End) << reader.Fault().message;
  return recording;
}

const Recording& Recorded(bool serial) {
  // Built once, on first use, and shared by every GeneratedService test. Both use seed 1, so
  // parallel and serial carry the same service.
  static const std::unique_ptr<Recording> recordings[2] = {Record(1, false, kFields), Record(1, true, kFields)};
  return *recordings[serial ? 1 : 0];
}

const Page* FindPage(const Service& service, int magazine, int page) {
  for (const Page& p : service.pages) {
    if (p.magazine == magazine && p.page == page) return &p;
  }
  return nullptr;
}

bool IsServiceData(const Packet& packet) {
  return PacketMagazine(packet.data()) == 0 && PacketNumber(packet.data()) == 30;
}
// This matches headers of every magazine, including time-filling headers.
bool IsHeader(const Packet& packet) { return PacketNumber(packet.data()) == 0; }

// What a receiver assembles from the stream: each header ends the page in
// progress of its stream (its magazine, or every magazine in serial mode).
std::map<SubPageKey, SentSubPage> Reassemble(const Recording& recording, bool serial) {
  // The page being received on one stream. It is inactive before the first header and after a
  // time-filling header, and it drops packets while inactive.
  struct Open {
    bool active = false;
    SubPageKey key;
    SentSubPage page;
  };
  std::map<SubPageKey, SentSubPage> done;
  Open open[8];
  for (const Field& field : recording.fields) {
    for (const Packet& packet : field.packets) {
      if (IsServiceData(packet)) continue;
      // In serial mode all magazines share stream 0, so any header ends the page in progress; in
      // parallel mode each magazine ends only its own.
      Open& stream = open[serial ? 0 : PacketMagazine(packet.data())];
      if (!IsHeader(packet)) {
        if (stream.active) stream.page.packets.push_back(packet);
        continue;
      }
      if (stream.active) {
        // Each completed transmission replaces the stored header and packets, so the map keeps the
        // last copy and counts how many times it was sent. A page still open when the recording
        // ends is never counted.
        SentSubPage& sent = done[stream.key];
        sent.header = stream.page.header;
        sent.packets = stream.page.packets;
        ++sent.transmissions;
      }
      // A time-filling header ends the previous page but starts none, so packets after it are
      // dropped until the next real header.
      stream.active = HeaderPageNumber(packet.data()) != kTimeFillingPage;
      stream.key = {PacketMagazine(packet.data()), HeaderPageNumber(packet.data()),
                    HeaderSubPageIndex(packet.data())};
      stream.page = SentSubPage{packet, {}, 0};
    }
  }
  return done;
}

class GeneratedService : public testing::TestWithParam<bool> {
 protected:
  bool Serial() const { return GetParam(); }
  const Recording& Rec() const { return Recorded(GetParam()); }
};

TEST_P(GeneratedService, RecordsAreFieldsOfTwentyPacketsStampedTwentyMillisecondsApart) {
  // Each field holds the 20 packets set in TransmitterOptions.
  ASSERT_EQ(Rec().fields.size(), static_cast<size_t>(kFields));
  EXPECT_EQ(Rec().transmitter->FieldsSent(), kFields);
  for (size_t i = 0; i < Rec().fields.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    EXPECT_EQ(Rec().fields[i].packets.size(), 20u);
    // Stamps step by 20 and wrap in 32 bits. For example, field 13 gives 0xFFFFFF00 + 260, which
    // wraps to 4.
    EXPECT_EQ(Rec().fields[i].stamp, static_cast<uint32_t>(kFirstStamp + 20 * i));
  }
}

// Each packet is checked against the coding of its number: 0 is a header, 1 to 25 are display
// rows, 26 is enhancement, 27 is links and 30 is service data. Any other number fails, and 26, 27
// and 30 must each appear at least once.
TEST_P(GeneratedService, EveryPacketIsCodedForItsKind) {
  std::set<int> kinds;
  for (size_t f = 0; f < Rec().fields.size(); ++f) {
    for (const Packet& packet : Rec().fields[f].packets) {
      SCOPED_TRACE("field " + std::to_string(f));
      ASSERT_TRUE(IsAddressValid(packet.data()));
      const int number = PacketNumber(packet.data());
      kinds.insert(number);
      if (number == 0) {
        EXPECT_TRUE(IsHeaderValid(packet.data()));
        // Called only for its per-byte parity checks; the text itself is discarded.
        Text(packet, 10, 32);
      } else if (number <= 25) {
        Text(packet, 2, 40);
      } else if (number == 26) {
        EXPECT_TRUE(IsTripletPacketValid(packet.data()));
      } else if (number == 27) {
        EXPECT_TRUE(IsLinkPacketValid(packet.data()));
        EXPECT_EQ(DesignationCode(packet.data()), 0);
      } else if (number == 30) {
        EXPECT_EQ(PacketMagazine(packet.data()), 0);
        EXPECT_TRUE(IsServiceFormat1Valid(packet.data()));
      } else {
        ADD_FAILURE() << "unexpected packet " << number;
      }
    }
  }
  EXPECT_TRUE(kinds.contains(26) && kinds.contains(27) && kinds.contains(30));
}

TEST_P(GeneratedService, HeadersShowStationPageAndARunningClock) {
  std::set<std::string> dates;
  for (size_t f = 0; f < Rec().fields.size(); ++f) {
    // The clock advances one second every 50 fields. kStartTime % 86400 is 86370 (23:59:30), so
    // field 1499 gives 86399 (23:59:59, Friday) and field 1500 gives 86400, which prints as
    // 00:00:00 on Saturday.
    const int64_t second = kStartTime % 86400 + static_cast<int64_t>(f) / 50;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(second / 3600 % 24),
                  static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
    const std::string date = second < 86400 ? "Fri 07 Jan" : "Sat 08 Jan";
    for (const Packet& packet : Rec().fields[f].packets) {
      if (!IsHeader(packet)) continue;
      SCOPED_TRACE("field " + std::to_string(f));
      const std::string text = Text(packet, 10, 32);
      // Within the 32 header characters, the station sits at 1 to 7, the page name at 9 to 11, the
      // date at 13 to 22 and the clock at 24 to 31.
      EXPECT_EQ(text.substr(1, 7), "TESTTV ");
      EXPECT_EQ(text.substr(9, 3), PageName(PacketMagazine(packet.data()), HeaderPageNumber(packet.data())));
      EXPECT_EQ(text.substr(13, 10), date);
      EXPECT_EQ(text.substr(24, 8), clock);
      dates.insert(text.substr(13, 10));
    }
  }
  EXPECT_EQ(dates.size(), 2u) << "the clock must run past midnight";
}

TEST_P(GeneratedService, HeadersCarryTheirPagesControlsAndNationalOptions) {
  std::set<int> magazines, options;
  for (const Field& field : Rec().fields) {
    for (const Packet& packet : field.packets) {
      if (!IsHeader(packet)) continue;
      // C11 must be set exactly when the transmission is serial, on fillers too.
      EXPECT_EQ(HeaderHasControl(packet.data(), Control::C11), Serial());
      const int magazine = PacketMagazine(packet.data());
      const int number = HeaderPageNumber(packet.data());
      // Time-filling headers belong to no page of the service, so they are skipped before the
      // lookup.
      if (number == kTimeFillingPage) continue;
      const Page* page = FindPage(Rec().service, magazine, number);
      ASSERT_NE(page, nullptr) << "page " << PageName(magazine, number) << " is not in the service";
      EXPECT_EQ(PageControlsOf(packet), page->controls) << PageName(magazine, number);
      EXPECT_EQ(NationalOptionOf(packet), page->nationalOption) << PageName(magazine, number);
      magazines.insert(magazine);
      options.insert(page->nationalOption);
    }
  }
  // Real pages must be seen in all eight magazines, with at least five different national options.
  EXPECT_EQ(magazines.size(), 8u);
  EXPECT_GE(options.size(), 5u);
}

TEST_P(GeneratedService, PagesWithSubpagesSendThemInTurn) {
  size_t rotating = 0;
  for (const Page& page : Rec().service.pages) {
    // Subtitle pages and single-subpage pages are skipped; subtitles are checked separately, in
    // EverySubpageOfTheServiceIsDeliveredWithItsContent.
    if (page.kind == PageKind::Subtitle || page.subpages.size() < 2) continue;
    ++rotating;
    SCOPED_TRACE("page " + PageName(page.magazine, page.page));
    for (size_t i = 0; i < page.subpages.size(); ++i) {
      const Packet header = HeaderPacket({page.magazine, page.page, page.subpages[i].subcode}, "");
      // A header built from subpage i's subcode must decode to subpage number i + 1, which shows
      // the subcodes count up from 1.
      EXPECT_EQ(HeaderSubPageNumber(header.data()), static_cast<int>(i) + 1);
    }
    size_t sent = 0;
    for (const Field& field : Rec().fields) {
      for (const Packet& packet : field.packets) {
        if (!IsHeader(packet) || PacketMagazine(packet.data()) != page.magazine ||
            HeaderPageNumber(packet.data()) != page.page) {
          continue;
        }
        // The nth transmission of the page must carry subpage n modulo the count, so the subpages
        // go out in list order and then repeat.
        EXPECT_EQ(HeaderSubcode(packet.data()), page.subpages[sent % page.subpages.size()].subcode)
            << "transmission " << sent;
        ++sent;
      }
    }
    EXPECT_GT(sent, page.subpages.size()) << "the rotation must start again";
  }
  EXPECT_GT(rotating, 0u);
}

TEST_P(GeneratedService, TimeFillingHeadersEndNewsflashAndSubtitlePagesAtOnce) {
  // Per stream: the magazine whose special page waits for its filler.
  std::map<int, int> waiting;
  int fillers = 0, specials = 0;
  for (const Field& field : Rec().fields) {
    for (const Packet& packet : field.packets) {
      if (!IsHeader(packet)) continue;
      const int magazine = PacketMagazine(packet.data());
      const int stream = Serial() ? 0 : magazine;
      const bool filler = HeaderPageNumber(packet.data()) == kTimeFillingPage;
      fillers += filler;
      // A stream that just sent a newsflash or subtitle header (C5 or C6) must follow it at once
      // with a time-filling header of the same magazine.
      if (waiting.contains(stream)) {
        EXPECT_TRUE(filler) << "page " << PageName(magazine, HeaderPageNumber(packet.data()))
                            << " came before the time-filling header";
        EXPECT_EQ(magazine, waiting[stream]);
        waiting.erase(stream);
      }
      if (HeaderHasControl(packet.data(), Control::C5) || HeaderHasControl(packet.data(), Control::C6)) {
        waiting[stream] = magazine;
        ++specials;
      }
    }
  }
  // Stamps are exact multiples of 20 ms, so each special page must be ended by its filler before
  // anything else on its stream.
  EXPECT_GE(specials, kFields / kCaptionFields) << "a caption every kCaptionFields fields, and newsflashes";
  // More fillers than specials shows fillers also appear without a special page.
  EXPECT_GT(fillers, specials) << "magazine cycles end with time-filling headers too";
}

TEST_P(GeneratedService, ServiceDataGoesOutEverySecondWithTheTime) {
  for (size_t f = 0; f < Rec().fields.size(); ++f) {
    SCOPED_TRACE("field " + std::to_string(f));
    const std::vector<Packet>& packets = Rec().fields[f].packets;
    const auto count = std::count_if(packets.begin(), packets.end(), IsServiceData);
    // Service data goes only into fields 0, 50, 100 and so on, which is once per second at 50
    // fields per second.
    if (f % 50 != 0) {
      EXPECT_EQ(count, 0);
      continue;
    }
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(IsServiceData(packets.front()));
    const Packet& packet = packets.front();
    // Each digit is stored as its value plus one in a nibble. The MJD uses the low nibble of byte
    // 12 and both nibbles of bytes 13 and 14; hours, minutes and seconds use bytes 15, 16 and 17.
    const auto digit = [&](int position, int shift) {
      return (packet[static_cast<size_t>(position)] >> shift & 0xF) - 1;
    };
    const int64_t mjd =
        digit(12, 0) * 10000 + digit(13, 4) * 1000 + digit(13, 0) * 100 + digit(14, 4) * 10 + digit(14, 0);
    const int64_t seconds = (digit(15, 4) * 10 + digit(15, 0)) * 3600 + (digit(16, 4) * 10 + digit(16, 0)) * 60 +
                            digit(17, 4) * 10 + digit(17, 0);
    const int64_t now = kStartTime + static_cast<int64_t>(f) / 50;
    // At field 0, now is kStartTime, so now / 86400 is 12790 and the MJD is 53377. The time of day
    // is 86370 s.
    EXPECT_EQ(mjd, now / 86400 + 40587);
    EXPECT_EQ(seconds, now % 86400);
    const PageLink initial = DecodeLink(packet, 3, 0);
    // This compares pointers, so the initial-page link must resolve to the service's first Page
    // itself, not merely to a page with the same number.
    EXPECT_EQ(FindPage(Rec().service, initial.magazine, initial.page), &Rec().service.pages.front());
    EXPECT_EQ(Text(packet, 22, 20), "TESTTV Teletext     ");
  }
}

TEST_P(GeneratedService, SerialTransmissionSendsOnePageAtATime) {
  int interleaved = 0;
  // Starting at -1 makes any row before the first header count as interleaved.
  int current = -1;
  for (const Field& field : Rec().fields) {
    for (const Packet& packet : field.packets) {
      if (IsServiceData(packet)) continue;
      const int magazine = PacketMagazine(packet.data());
      // A row counts as interleaved when its magazine differs from that of the latest header. In
      // serial mode this must never happen.
      if (IsHeader(packet))
        current = magazine;
      else
        interleaved += magazine != current;
    }
  }
  if (Serial())
    EXPECT_EQ(interleaved, 0);
  else
    EXPECT_GT(interleaved, 0) << "parallel transmission interleaves the magazines";
}

TEST_P(GeneratedService, DeliveredLogIsWhatAReceiverAssembles) {
  const std::map<SubPageKey, SentSubPage> assembled = Reassemble(Rec(), Serial());
  const std::map<SubPageKey, SentSubPage>& delivered = Rec().transmitter->Delivered();
  // Sizes are compared first, so each assembled key found in the log also proves the log has
  // nothing extra.
  ASSERT_EQ(assembled.size(), delivered.size());
  for (const auto& [key, sent] : assembled) {
    SCOPED_TRACE("page " + PageName(key.magazine, key.page) + " subpage index " + std::to_string(key.subPageIndex));
    const auto it = delivered.find(key);
    ASSERT_NE(it, delivered.end());
    EXPECT_EQ(it->second.header, sent.header);
    EXPECT_EQ(it->second.packets, sent.packets);
    EXPECT_EQ(it->second.transmissions, sent.transmissions);
  }
}

TEST_P(GeneratedService, EverySubpageOfTheServiceIsDeliveredWithItsContent) {
  const std::map<SubPageKey, SentSubPage>& delivered = Rec().transmitter->Delivered();
  size_t expected = 0;
  for (const Page& page : Rec().service.pages) {
    SCOPED_TRACE("page " + PageName(page.magazine, page.page));
    if (page.kind == PageKind::Subtitle) {
      ++expected;
      // All captions of a subtitle page share subpage index 0. Each transmission overwrites the
      // log entry, so the entry must equal one of the captions and must have gone out at least
      // once per caption.
      const auto it = delivered.find({page.magazine, page.page, 0});
      ASSERT_NE(it, delivered.end());
      EXPECT_GE(it->second.transmissions, static_cast<int>(page.subpages.size())) << "every caption goes out";
      EXPECT_TRUE(std::any_of(page.subpages.begin(), page.subpages.end(),
                              [&](const SubPage& caption) { return caption.packets == it->second.packets; }));
      continue;
    }
    for (const SubPage& subpage : page.subpages) {
      ++expected;
      const Packet header = HeaderPacket({page.magazine, page.page, subpage.subcode}, "");
      // The key's subpage index is obtained by coding the subcode into a header, the same way the
      // receiver derives it.
      const auto it = delivered.find({page.magazine, page.page, HeaderSubPageIndex(header.data())});
      ASSERT_NE(it, delivered.end()) << "subcode " << subpage.subcode << " never went out whole";
      EXPECT_EQ(HeaderSubcode(it->second.header.data()), subpage.subcode);
      EXPECT_EQ(it->second.packets, subpage.packets);
    }
  }
  // Every page or subpage of the service adds one to expected, so a key outside the service would
  // make the log larger.
  EXPECT_EQ(delivered.size(), expected) << "nothing outside the service may be delivered";
}

INSTANTIATE_TEST_SUITE_P(Transmission, GeneratedService, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Serial" : "Parallel";
                         });

// ---- The service model --------------------------------------------------------------

// Rows by row number (1-25) of a subpage.
std::map<int, std::string> DisplayRows(const SubPage& subpage) {
  std::map<int, std::string> rows;
  for (const Packet& packet : subpage.packets) {
    const int number = PacketNumber(packet.data());
    if (number >= 1 && number <= 25) rows[number] = Text(packet, 2, 40);
  }
  return rows;
}

TEST(ServiceModel, MagazineOneCarriesAnEngineeringPageWithAHexadecimalNumberAndNoLinks) {
  const Service service = BuildService({5, kStation});
  const Page* page = FindPage(service, 1, 0xA5);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind, PageKind::Engineering);
  ASSERT_EQ(page->subpages.size(), 1u);
  // An engineering page must have no packet 27 at all.
  for (const Packet& packet : page->subpages[0].packets) EXPECT_NE(PacketNumber(packet.data()), 27);
  EXPECT_NE(DisplayRows(page->subpages[0])[5].find("quality index"), std::string::npos);
  EXPECT_NE(DisplayRows(page->subpages[0])[11].find("loss 1\\ dB"), std::string::npos) << "1 and a half";
}

TEST(ServiceModel, FastTextLinksPointIntoTheServiceAndMatchTheColouredPrompts) {
  const Service service = BuildService({5, kStation});
  size_t linked = 0;
  for (const Page& page : service.pages) {
    for (const SubPage& subpage : page.subpages) {
      SCOPED_TRACE("page " + PageName(page.magazine, page.page));
      const auto links = std::find_if(subpage.packets.begin(), subpage.packets.end(),
                                      [](const Packet& p) { return PacketNumber(p.data()) == 27; });
      // Only pages that are not Normal may lack a packet 27.
      if (links == subpage.packets.end()) {
        EXPECT_NE(page.kind, PageKind::Normal) << "every normal page has FastText";
        continue;
      }
      ++linked;
      for (int i = 0; i < 5; ++i) {
        // The page's own magazine is the carrier the link offsets are XORed with.
        const PageLink link = DecodeLink(*links, 3 + 6 * i, page.magazine);
        EXPECT_NE(FindPage(service, link.magazine, link.page), nullptr)
            << "link " << i << " to " << PageName(link.magazine, link.page);
      }
      EXPECT_EQ(DecodeLink(*links, 3 + 6 * 4, page.magazine).page, 0x00) << "link 4 is the magazine's index";
      EXPECT_EQ(DecodeLink(*links, 3 + 6 * 5, page.magazine).page, kTimeFillingPage) << "link 5 is unused";
      // Row 24 is the prompt row whose colour codes match the four coloured links.
      const std::string prompt = DisplayRows(subpage)[24];
      ASSERT_EQ(prompt.size(), 40u);
      EXPECT_EQ(prompt[0], 0x01);   // red
      EXPECT_EQ(prompt[10], 0x02);  // green
      EXPECT_EQ(prompt[20], 0x03);  // yellow
      EXPECT_EQ(prompt[30], 0x06);  // cyan
    }
  }
  EXPECT_GT(linked, 30u);
}

TEST(ServiceModel, EnhancementCharactersSitOverTheirBaseLetters) {
  const Service service = BuildService({9, kStation});
  size_t placed = 0;
  for (const Page& page : service.pages) {
    for (const SubPage& subpage : page.subpages) {
      const std::map<int, std::string> rows = DisplayRows(subpage);
      for (const Packet& packet : subpage.packets) {
        if (PacketNumber(packet.data()) != 26) continue;
        SCOPED_TRACE("page " + PageName(page.magazine, page.page));
        // Row stays 0 until a row-address triplet sets it. Since DisplayRows holds only rows 1 to
        // 25, a column triplet that comes first fails the contains check.
        int row = 0;
        for (int i = 0; i < kTripletsPerPacket; ++i) {
          const int32_t t = Hamming2418Decode(packet.data(), 3 + 3 * i);
          const int address = TripletAddress(t), mode = TripletModeBits(t), data = TripletData(t);
          if (address >= 40) {
            if (mode == 0x1F) break;  // termination
            ASSERT_EQ(mode, 0x04) << "only set-active-position row triplets are sent";
            // Address 40 stands for row 24; any address above 40 gives row address minus 40.
            row = address == 40 ? 24 : address - 40;
            continue;
          }
          ASSERT_TRUE(rows.contains(row)) << "triplet for row " << row << ", which is not sent";
          ++placed;
          if (mode == 0x0F)
            EXPECT_GE(data, 0x20);  // a G2 character over a placeholder
          else
            EXPECT_EQ(rows.at(row)[static_cast<size_t>(address)], data) << "column " << address;
        }
      }
    }
  }
  EXPECT_GE(placed, 3u);
}

TEST(ServiceModel, SpecialPagesAreBoxedAndFlagged) {
  const Service service = BuildService({3, kStation});
  const Page* subtitles = FindPage(service, 0, 0x88);
  const Page* newsflash = FindPage(service, 1, 0x50);
  ASSERT_NE(subtitles, nullptr);
  ASSERT_NE(newsflash, nullptr);
  EXPECT_EQ(subtitles->kind, PageKind::Subtitle);
  // Subtitles must carry exactly C4, C6 and C7, and the newsflash must carry exactly C5, with no
  // other page control.
  EXPECT_EQ(subtitles->controls, ControlBit(Control::C4) | ControlBit(Control::C6) | ControlBit(Control::C7));
  EXPECT_EQ(newsflash->kind, PageKind::Newsflash);
  EXPECT_EQ(newsflash->controls, ControlBit(Control::C5));
  for (const Page* page : {subtitles, newsflash}) {
    for (const SubPage& subpage : page->subpages) {
      for (const auto& [number, text] : DisplayRows(subpage)) {
        SCOPED_TRACE("page " + PageName(page->magazine, page->page) + " row " + std::to_string(number));
        // Every display row of both special pages is checked, so no row may be left unboxed.
        EXPECT_NE(text.find("\x0B\x0B"), std::string::npos) << "boxed text starts with two start-box codes";
        EXPECT_NE(text.find("\x0A\x0A"), std::string::npos) << "and ends with end-box codes";
      }
    }
  }
}

TEST(ServiceModel, StationNamesMustFitTheHeaderInEverySubset) {
  for (const char* name : {"A", "QORTEL", "TV-1.ok", "Ch 4"}) EXPECT_TRUE(IsValidStationName(name)) << name;
  // Refused names include an empty name, an eight-character name, names with certain symbols or a
  // tab, and a byte outside 7-bit ASCII.
  for (const char* name : {"", "EIGHTCHR", "TV#1", "TV@", "Tab\t", "caf\xE9"}) {
    EXPECT_FALSE(IsValidStationName(name)) << name;
  }
}

TEST(ServiceGenerator, IsDeterministicForASeed) {
  const auto first = Record(42, false, 200);
  const auto again = Record(42, false, 200);
  const auto other = Record(43, false, 200);
  // The same seed must give byte-identical dump files, and a different seed must give a different
  // file.
  EXPECT_EQ(first->file, again->file);
  EXPECT_NE(first->file, other->file);
}

TEST(ServiceGenerator, AnEmptyServiceSendsServiceDataAndTimeFillingHeaders) {
  // An empty service sent with three packets per field and the same start time as the recordings.
  const Service empty{kStation, {}, PageLink{1, 0x00, kNoSubcode}, 0};
  CServiceTransmitter transmitter(empty, {false, 3, kStartTime});
  std::vector<Packet> packets;
  for (int field = 0; field < 60; ++field) {
    transmitter.NextField(packets);
    ASSERT_EQ(packets.size(), 3u);
    for (size_t i = 0; i < packets.size(); ++i) {
      // In fields 0 and 50, the first packet must be service data. Every other packet, in every
      // field, must be a time-filling header.
      if (field % 50 == 0 && i == 0) {
        EXPECT_TRUE(IsServiceData(packets[i]));
      } else {
        ASSERT_TRUE(IsHeader(packets[i]));
        EXPECT_EQ(HeaderPageNumber(packets[i].data()), kTimeFillingPage);
      }
    }
  }
  // Time-filling headers open no page, so nothing may be logged as delivered.
  EXPECT_TRUE(transmitter.Delivered().empty());
}

}  // namespace
}  // namespace ttx::gen

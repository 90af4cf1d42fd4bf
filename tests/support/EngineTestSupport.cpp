// Shared by the engine's tests.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "TestPaths.h"

namespace ttxtest {

using namespace ttx;

// Byte 0 carries the magazine's three bits plus the row's lowest bit as bit 3, and byte 1 carries
// the rest of the row; magazine 8 encodes as 0. Example: magazine 2, row 27 gives
// Hamming84Encode(2 | 8) and Hamming84Encode(13). Every other byte keeps `fill`.
Packet AddressedPacket(int magazine, int row, uint8_t fill) {
  Packet p;
  p.fill(fill);
  p[0] = Hamming84Encode((magazine & 7) | (row & 1) << 3);
  p[1] = Hamming84Encode(row >> 1);
  return p;
}

namespace {

// Fills from `first` to the packet's end: text shorter than that is padded with spaces, and longer
// text is cut. Each byte gets odd parity.
void PutText(Packet& p, int first, std::string_view text) {
  for (int i = first; i < kPacketSize; ++i) {
    const size_t at = static_cast<size_t>(i - first);
    p[i] = WithOddParity(at < text.size() ? static_cast<uint8_t>(text[at]) : ' ');
  }
}

}  // namespace

// The subcode is split into fields of 4, 3, 4 and 2 bits (bits 0-3, 4-6, 8-11, 12-13). Example:
// 0x3F7F gives s1 0xF, s2 7, s3 0xF, s4 3. nationalOption's bit 2 becomes c12 and bit 0 becomes
// c14. The header text starts at byte 10.
Packet Header(const HeaderFields& s) {
  Packet p = AddressedPacket(s.magazine, 0, 0);
  const int s1 = s.subcode & 0xF, s2 = (s.subcode >> 4) & 0x7, s3 = (s.subcode >> 8) & 0xF,
            s4 = (s.subcode >> 12) & 0x3;
  p[2] = Hamming84Encode(s.page & 0xF);
  p[3] = Hamming84Encode(s.page >> 4);
  p[4] = Hamming84Encode(s1);
  p[5] = Hamming84Encode(s2 | s.c4 << 3);
  p[6] = Hamming84Encode(s3);
  p[7] = Hamming84Encode(s4 | s.c5 << 2 | s.c6 << 3);
  p[8] = Hamming84Encode(s.c7 | s.c8 << 1 | s.c9 << 2 | s.c10 << 3);
  const int c12 = (s.nationalOption >> 2) & 1, c13 = (s.nationalOption >> 1) & 1, c14 = s.nationalOption & 1;
  p[9] = Hamming84Encode(s.c11 | c12 << 1 | c13 << 2 | c14 << 3);
  PutText(p, 10, s.text);
  return p;
}

Packet DisplayRow(int magazine, int row, std::string_view text) {
  Packet p = AddressedPacket(magazine, row, 0);
  PutText(p, 2, text);
  return p;
}

// Byte 2 holds the designation code, and each triplet takes three bytes from byte 3 on.
Packet TripletPacket(int magazine, int packetNumber, int designationCode,
                     const std::array<uint32_t, kTripletsPerPacket>& triplets) {
  Packet p = AddressedPacket(magazine, packetNumber, 0);
  p[2] = Hamming84Encode(designationCode);
  for (int t = 0; t < kTripletsPerPacket; ++t) Hamming2418Encode(triplets[t], &p[3 + 3 * t]);
  return p;
}

// Bytes 3 to 39 are derived from `tag`, so packets with different tags differ. Bytes 40 and 41
// keep the parity-coded space fill.
Packet LinkPacket(int magazine, int designationCode, int tag) {
  Packet p = AddressedPacket(magazine, 27, WithOddParity(' '));
  p[2] = Hamming84Encode(designationCode);
  for (int i = 3; i <= 39; ++i) p[i] = Hamming84Encode(tag + i);
  return p;
}

// Bytes 3-21 encode their own index. The 20-character text then fills bytes 22-41 exactly.
Packet ServicePacket(int magazine, int packetNumber, int designationCode) {
  Packet p = AddressedPacket(magazine, packetNumber, 0);
  p[2] = Hamming84Encode(designationCode);
  for (int i = 3; i <= 21; ++i) p[i] = Hamming84Encode(i);
  PutText(p, 22, "STATUS DISPLAY LINE!");
  return p;
}

// A header with page number 0xFF. Transmit and SyntheticService send one after pages of a
// magazine.
Packet TimeFiller(int magazine) { return Header({.magazine = magazine, .page = 0xFF, .text = "FILLER"}); }

std::vector<Packet> PagePackets(const HeaderFields& fields,
                                const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<Packet> packets{Header(fields)};
  for (const auto& [row, text] : rows) packets.push_back(DisplayRow(fields.magazine, row, text));
  return packets;
}

// Returns the 40 display bytes with the parity bit stripped, so the result compares directly with
// Padded text.
std::string RowText(const uint8_t* row) {
  std::string text;
  for (int i = 2; i < kPacketSize; ++i) text += static_cast<char>(row[i] & 0x7F);
  return text;
}

// Pads, or cuts, to the 40 characters that RowText returns.
std::string Padded(std::string_view text) {
  std::string padded(text);
  padded.resize(40, ' ');
  return padded;
}

// Every byte is zero except header bytes 10-41 and display bytes 2-41, which hold plain spaces
// with no parity bit.
PageRecord ClearedRecord() {
  PageRecord r;
  std::memset(&r, 0, sizeof r);
  std::memset(r.Header + 10, ' ', kPacketSize - 10);
  for (auto& row : r.Display) std::memset(row + 2, ' ', kPacketSize - 2);
  return r;
}

// The designation code is read only for packets 26 and up. Example: packet 27 with code 2 lands in
// FastText[2], with code 5 in Data2[1]; any packet above 27 goes to Data3[code].
void PlaceRow(PageRecord& record, const Packet& packet) {
  const int number = PacketNumber(packet.data());
  const int code = number >= 26 ? DesignationCode(packet.data()) : 0;
  uint8_t* row = number == 0    ? record.Header
                 : number <= 25 ? record.Display[number - 1]
                 : number == 26 ? record.Data1[code]
                 : number == 27 ? (code < 4 ? record.FastText[code] : record.Data2[code - 4])
                                : record.Data3[code];
  std::memcpy(row, packet.data(), kPacketSize);
}

// Treats PageRecord as consecutive 42-byte rows. The field is the last one whose firstRow is not
// above the row, which assumes 25 Display, 16 Data1, 4 FastText and 12 Data2 rows. Example: i =
// 1100 is row 26, which reports Data1[0] byte 8. Returns empty when the records are equal.
std::string FirstDifference(const PageRecord& got, const PageRecord& want) {
  const auto* g = reinterpret_cast<const uint8_t*>(&got);
  const auto* w = reinterpret_cast<const uint8_t*>(&want);
  for (size_t i = 0; i < sizeof(PageRecord); ++i) {
    if (g[i] == w[i]) continue;
    struct Field {
      const char* name;
      size_t firstRow;
    };
    static constexpr Field kFields[] = {{"Header", 0}, {"Display", 1}, {"Data1", 26},
                                        {"FastText", 42}, {"Data2", 46}, {"Data3", 58}};
    const size_t row = i / kPacketSize;
    const Field* field = &kFields[0];
    for (const Field& f : kFields) {
      if (row >= f.firstRow) field = &f;
    }
    std::ostringstream out;
    out << field->name << "[" << row - field->firstRow << "] byte " << i % kPacketSize << ": got 0x"
        << std::hex << int{g[i]} << ", want 0x" << int{w[i]};
    return out.str();
  }
  return {};
}

void PrintTo(const PostedEvent& e, std::ostream* os) {
  // Indexed by the event's value, so this list must follow EngineEvent's order.
  static constexpr const char* kNames[] = {"PageChanged",        "SubPageChanged",
                                           "NumSubPagesChanged", "HeaderChanged",
                                           "ServiceDataChanged", "SpecialAdvise",
                                           "AsyncChannelChange"};
  *os << kNames[static_cast<int>(e.event)] << "(wParam 0x" << std::hex << e.wParam << ", lParam 0x"
      << e.lParam << std::dec << ")";
}

// Keeps the matching events in the order they were posted.
std::vector<PostedEvent> RecordingEvents::Of(EngineEvent event) const {
  std::vector<PostedEvent> found;
  std::copy_if(m_posted.begin(), m_posted.end(), std::back_inserter(found),
               [event](const PostedEvent& e) { return e.event == event; });
  return found;
}

void Feed(TeletextEngine& engine, const std::vector<Packet>& packets, uint32_t status) {
  // A frame of exactly the packets given, so sanitizers see any read past it.
  std::vector<uint8_t> frame(packets.size() * kPacketSize);
  for (size_t i = 0; i < packets.size(); ++i) {
    std::memcpy(&frame[i * kPacketSize], packets[i].data(), kPacketSize);
  }
  engine.TeletextData(static_cast<int>(packets.size()),
                      reinterpret_cast<const uint8_t(*)[kPacketSize]>(frame.data()), status);
}

// Example: 10 packets with frameSize 4 are fed as frames of 4, 4 and 2.
void FeedInFrames(TeletextEngine& engine, const std::vector<Packet>& packets, size_t frameSize) {
  for (size_t first = 0; first < packets.size(); first += frameSize) {
    const size_t last = std::min(packets.size(), first + frameSize);
    Feed(engine, std::vector<Packet>(packets.begin() + first, packets.begin() + last));
  }
}

// A trailing part shorter than 42 bytes is dropped: a 100-byte file yields two packets.
std::vector<Packet> ReadT42(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  std::vector<Packet> packets(bytes.size() / kPacketSize);
  for (size_t i = 0; i < packets.size(); ++i) {
    std::memcpy(packets[i].data(), bytes.data() + i * kPacketSize, kPacketSize);
  }
  return packets;
}

// Four cycles. Magazine 1 sends page 00 with subcodes 1, 2, 3, 1 and sets c8 only in the last
// cycle, while magazine 2 sends pages 0x10-0x13. Their rows 1, 4, ..., 22 are interleaved,
// followed by enhancement, link and service packets and a magazine 3 page with c11. Fillers
// alternate magazines 2 and 1, and the last two close both.
std::vector<Packet> SyntheticService() {
  std::vector<Packet> s;
  for (int cycle = 0; cycle < 4; ++cycle) {
    const int subcode = cycle % 3 + 1;
    s.push_back(Header({.magazine = 1, .page = 0x00, .subcode = subcode, .c8 = cycle == 3}));
    s.push_back(Header({.magazine = 2, .page = 0x10 + cycle}));
    for (int row = 1; row <= 24; row += 3) {
      s.push_back(DisplayRow(1, row, "MAG 1 CYCLE " + std::to_string(cycle)));
      s.push_back(DisplayRow(2, row, "MAG 2 ROW " + std::to_string(row)));
    }
    s.push_back(TripletPacket(1, 26, cycle, {Triplet(10, 6, cycle)}));
    s.push_back(LinkPacket(2, 0, cycle));
    s.push_back(ServicePacket(0, 30, cycle));
    s.push_back(Header({.magazine = 3, .page = 0x33, .c11 = true}));
    s.push_back(DisplayRow(3, 1, "SERIAL"));
    s.push_back(TimeFiller(cycle % 2 ? 1 : 2));
  }
  s.push_back(TimeFiller(1));
  s.push_back(TimeFiller(2));
  return s;
}

// Walks all 8x256 pages. A failed GetNumSubPages leaves slots at 0, so that page is skipped. Each
// subpage is labelled by the index asked for, even if the search moved `subPage`. The raw record
// bytes are written, so equal snapshots mean byte-equal records.
std::string CacheSnapshot(const TeletextEngine& engine, int16_t channel) {
  std::ostringstream out;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page < 256; ++page) {
      uint8_t slots = 0;
      engine.GetNumSubPages(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), slots);
      if (slots == 0) continue;
      out << "page " << magazine << "/" << page << " slots " << int{slots} << "\n";
      for (int s = 0; s < slots; ++s) {
        uint8_t subPage = static_cast<uint8_t>(s);
        PageRecord record;
        if (engine.GetTeletextPage(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                                   subPage, record, -1) != EngineResult::Ok) {
          continue;
        }
        out << " subpage " << s << " ";
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
        out << "\n";
      }
    }
  }
  return out.str();
}

// The hooks record log lines and count reloads. Station 0 is set because pages are dropped while
// the current station is negative.
EngineTest::EngineTest()
    : engine(events, {.log = [this](const char* line) { logLines.emplace_back(line); },
                      .stationReload = [this] { ++reloads; }}) {
  engine.SetCurrentStation(0);
}

void EngineTest::Transmit(const HeaderFields& fields,
                          const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<Packet> packets = PagePackets(fields, rows);
  // The filler in the same magazine follows the page's rows.
  packets.push_back(TimeFiller(fields.magazine));
  Send(packets);
}

std::optional<PageRecord> EngineTest::Retrieve(int magazine, int page, int subPage, int16_t channel) {
  PageRecord record;
  uint8_t wanted = static_cast<uint8_t>(subPage);
  if (engine.GetTeletextPage(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), wanted,
                             record, -1) != EngineResult::Ok) {
    return std::nullopt;
  }
  return record;
}

int EngineTest::NumSubPages(int magazine, int page, int16_t channel) {
  // 0xEE is poison: if the call never wrote the count, the test sees 0xEE.
  uint8_t count = 0xEE;  // poisoned: the call must write it
  const EngineResult result =
      engine.GetNumSubPages(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), count);
  EXPECT_EQ(result, EngineResult::Ok);
  return count;
}

}  // namespace ttxtest

namespace ttx {

void PrintTo(EngineResult result, std::ostream* os) {
  // Indexed by the result's value, in EngineResult's declared order.
  static constexpr const char* kNames[] = {"Ok", "NotFound", "BadArgument", "OutOfMemory"};
  *os << kNames[static_cast<int>(result)];
}

}  // namespace ttx

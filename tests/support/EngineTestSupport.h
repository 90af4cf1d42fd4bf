// Shared by the engine's tests: packets built field by field, a recording
// ITeletextEvents, and an engine fixture that transmits pages and reads them
// back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EngineEvents.h"
#include "PacketCoding.h"
#include "PageRecord.h"
#include "TeletextEngine.h"

namespace ttxtest {

using Packet = std::array<uint8_t, ttx::kPacketSize>;

// ---- Packets -------------------------------------------------------------------

// A packet with the address magazine/row and every payload byte `fill`.
Packet AddressedPacket(int magazine, int row, uint8_t fill);

struct HeaderFields {
  int magazine = 1;
  int page = 0x00;
  int subcode = 0;  // S4 << 12 | S3 << 8 | S2 << 4 | S1
  bool c4 = false, c5 = false, c6 = false, c7 = false, c8 = false, c9 = false, c10 = false, c11 = false;
  int nationalOption = 0;  // C12-C14: 4 x C12 + 2 x C13 + C14
  std::string_view text = "HEADER";  // bytes 10-41, padded with spaces
};
Packet Header(const HeaderFields& fields);

// Row `row` (1-25) with `text` padded with spaces, odd parity.
Packet DisplayRow(int magazine, int row, std::string_view text);

// X/26, X/28 or X/27 with designation code 4-15: 13 Hamming 24/18 triplets.
Packet TripletPacket(int magazine, int packetNumber, int designationCode,
                     const std::array<uint32_t, ttx::kTripletsPerPacket>& triplets = {});
// Triplet value from its fields.
constexpr uint32_t Triplet(int address, int mode, int data) {
  return static_cast<uint32_t>(address | mode << 6 | data << 11);
}

// X/27 with designation code 0-3: bytes 3-39 Hamming 8/4 carrying `tag`.
Packet LinkPacket(int magazine, int designationCode, int tag = 0);

// Packet 30 or 31: bytes 3-21 Hamming 8/4, bytes 22-41 odd-parity text.
Packet ServicePacket(int magazine, int packetNumber, int designationCode);

// A time-filling header (page 0xFF): ends the magazine's page, starts none.
Packet TimeFiller(int magazine);

// Header, then the rows given as (row number, text).
std::vector<Packet> PagePackets(const HeaderFields& fields,
                                const std::vector<std::pair<int, std::string>>& rows);

// Bytes 2-41 of a row without parity bits.
std::string RowText(const uint8_t* row);
// `text` padded with spaces to a row's 40 characters.
std::string Padded(std::string_view text);

// ---- Reference records -----------------------------------------------------------
// Built field by field, without the engine's helpers, for tests that say
// what a cached record must hold.

// Every row cleared: header ten 0 bytes and 32 spaces, display rows two 0
// bytes and 40 spaces, data rows zero.
ttx::PageRecord ClearedRecord();

// Copies packet X/0-X/28 into the row its address names: the header, display
// row Y, or Data1, FastText, Data2 or Data3 by designation code.
void PlaceRow(ttx::PageRecord& record, const Packet& packet);

// "" when the records are equal, else where they first differ and how
// ("Display[4] byte 7: got 0x20, want 0xc1").
std::string FirstDifference(const ttx::PageRecord& got, const ttx::PageRecord& want);

// ---- Events --------------------------------------------------------------------

struct PostedEvent {
  ttx::EngineEvent event;
  uint32_t wParam;
  int32_t lParam;
  bool operator==(const PostedEvent&) const = default;
};
void PrintTo(const PostedEvent& e, std::ostream* os);

class RecordingEvents final : public ttx::ITeletextEvents {
 public:
  void Post(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) override {
    m_posted.push_back({event, wParam, lParam});
  }
  const std::vector<PostedEvent>& All() const { return m_posted; }
  std::vector<PostedEvent> Of(ttx::EngineEvent event) const;
  void Clear() { m_posted.clear(); }

 private:
  std::vector<PostedEvent> m_posted;
};

// ---- Feeding -------------------------------------------------------------------

// All packets as one frame.
void Feed(ttx::TeletextEngine& engine, const std::vector<Packet>& packets, uint32_t status = 0);
// The packets in frames of `frameSize` (the last one shorter).
void FeedInFrames(ttx::TeletextEngine& engine, const std::vector<Packet>& packets, size_t frameSize);

// The packets of a .t42 archive (42-byte packets back to back); a trailing
// partial packet is ignored.  Throws std::runtime_error when unreadable.
std::vector<Packet> ReadT42(const std::string& path);

// A small service: parallel magazines 1 and 2 interleaved row by row over
// four cycles (rotating and updated subpages of 1/00), a serial page 3/33,
// data packets, 8/30 service data and time filling; every page ends.
std::vector<Packet> SyntheticService();

// Everything retrievable from `channel`, page by page and slot by slot, as
// text that names each page, its slot count and each valid subpage's bytes;
// equal snapshots mean equal caches as clients see them.
std::string CacheSnapshot(const ttx::TeletextEngine& engine, int16_t channel);

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    return info.param.name;
  }
};

// ---- Fixture -------------------------------------------------------------------

class EngineTest : public testing::Test {
 protected:
  EngineTest();

  // Transmits a page and ends it with a time-filling header of its magazine.
  void Transmit(const HeaderFields& fields, const std::vector<std::pair<int, std::string>>& rows);
  void Send(const std::vector<Packet>& packets, uint32_t status = 0) { Feed(engine, packets, status); }

  // The subpage at exactly `subPage` of station 0 (or `channel`), if any.
  std::optional<ttx::PageRecord> Retrieve(int magazine, int page, int subPage, int16_t channel = 0);
  int NumSubPages(int magazine, int page, int16_t channel = 0);

  RecordingEvents events;
  std::vector<std::string> logLines;
  int reloads = 0;
  ttx::TeletextEngine engine;
};

}  // namespace ttxtest

namespace ttx {
void PrintTo(EngineResult result, std::ostream* os);
}  // namespace ttx

// Builds the packets of a teletext service, coded for transmission: Hamming
// 8/4 addresses and header fields, odd-parity text, Hamming 24/18 triplets.
// The inverse of the server's packet coding, which the tests use to read
// the packets back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "PacketCoding.h"

namespace ttx::gen {

using Packet = std::array<uint8_t, kPacketSize>;

// Header control bits as a set, one bit per ttx::Control value.
using ControlSet = uint16_t;
constexpr ControlSet ControlBit(Control bit) { return static_cast<ControlSet>(1u << static_cast<int>(bit)); }

inline constexpr uint16_t kNoSubcode = 0x3F7F;  // "any subpage" in links; subpage number 0 in headers
inline constexpr int kTimeFillingPage = 0xFF;
inline constexpr int kHeaderTextSize = 32;
inline constexpr int kRowTextSize = 40;

struct HeaderFields {
  int magazine = 0;         // 0-7 (0 is magazine 8)
  int page = 0;             // page number byte, tens in the high nibble; 0xFF time filling
  uint16_t subcode = 0;     // S4 << 12 | S3 << 8 | S2 << 4 | S1
  ControlSet controls = 0;  // C4-C11; C12-C14 come from nationalOption
  int nationalOption = 0;   // 0-7, that is 4 x C12 + 2 x C13 + C14
};

// The page number as people write it: "123" for magazine 1 page 0x23,
// "8FF" for magazine 0 page 0xFF.
std::string PageName(int magazine, int page);

// Packet X/0.  `text` is what bytes 10-41 show: 7-bit codes, cut or padded
// with spaces to 32.
Packet HeaderPacket(const HeaderFields& fields, std::string_view text);

// Packet X/row (1-25) carrying 7-bit codes, cut or padded with spaces to 40.
Packet DisplayRowPacket(int magazine, int row, std::string_view text);

// A page as a link names it.
struct PageLink {
  int magazine = 0;
  int page = kTimeFillingPage;
  uint16_t subcode = kNoSubcode;
};

// Packet X/27/0, the editorial links: red, green, yellow, cyan, index and
// a spare, with the link control set to show the prompt row 24.  The page
// check word (bytes 40-41) is sent as zero: no decoder of ours checks it.
Packet LinkPacket(int magazine, const std::array<PageLink, 6>& links);

// One Hamming 24/18 triplet: address 0-63, mode 0-31, data 0-127.
struct Triplet {
  int address = 0;
  int mode = 0;
  int data = 0;
};
inline constexpr Triplet kTerminationTriplet{63, 0x1F, 0};

// Row address of a triplet for display row 1-24 (row 24 is address 40).
constexpr int TripletRowAddress(int row) { return row == 24 ? 40 : 40 + row; }

// Packet X/26/designation with up to 13 triplets; the rest of the packet is
// filled with termination markers.
Packet EnhancementPacket(int magazine, int designation, std::span<const Triplet> triplets);

// Broadcast service data, packet 8/30 format 1 (designation code 0).
struct ServiceData {
  PageLink initialPage;
  uint16_t networkId = 0;
  int64_t utcSeconds = 0;   // the time to broadcast, local offset zero
  std::string_view status;  // the status display, cut or padded to 20
};
Packet ServiceDataPacket(const ServiceData& data);

}  // namespace ttx::gen

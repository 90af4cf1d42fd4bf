// Builds the packets of a teletext service.
//
// Implementation notes: a link (in X/27/0 and 8/30) is six Hamming 8/4
// bytes: page units, page tens, S1, S2 with M1 in bit 3, S3, S4 with M2 and
// M3 in bits 2-3, where M1-M3 are the link's magazine XOR the magazine of
// the packet carrying it.  Packet 8/30 format 1 lays out its bytes 9-21 as
// network identification (9-10), local time offset (11), Modified Julian
// Date as five digits (12-14) and UTC as six digits (15-17), each digit sent
// plus 1, and four spare bytes.
#include "PacketBuilder.h"

#include "BroadcastTime.h"

namespace ttx::gen {
namespace {

Packet AddressedPacket(int magazine, int packetNumber) {
  Packet packet{};
  packet[0] = Hamming84Encode((magazine & 7) | (packetNumber & 1) << 3);
  packet[1] = Hamming84Encode(packetNumber >> 1);
  return packet;
}

void PutText(Packet& packet, int first, int size, std::string_view text) {
  for (int i = 0; i < size; ++i) {
    const char c = i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ';
    packet[static_cast<size_t>(first + i)] = WithOddParity(static_cast<uint8_t>(c));
  }
}

void PutLink(Packet& packet, int position, const PageLink& link, int carrierMagazine) {
  const int m = (link.magazine ^ carrierMagazine) & 7;
  const int s = link.subcode;
  const int nibbles[6] = {link.page & 0xF, link.page >> 4 & 0xF,           s & 0xF, (s >> 4 & 0x7) | (m & 1) << 3,
                          s >> 8 & 0xF,    (s >> 12 & 0x3) | (m >> 1) << 2};
  for (int i = 0; i < 6; ++i) packet[static_cast<size_t>(position + i)] = Hamming84Encode(nibbles[i]);
}

// Two decimal digits, each plus 1, in the high and low nibble.
uint8_t DigitPair(int value) { return static_cast<uint8_t>((value / 10 % 10 + 1) << 4 | (value % 10 + 1)); }

}  // namespace

std::string PageName(int magazine, int page) {
  static const char kHex[] = "0123456789ABCDEF";
  return {static_cast<char>('0' + (magazine == 0 ? 8 : magazine)), kHex[page >> 4 & 0xF], kHex[page & 0xF]};
}

Packet HeaderPacket(const HeaderFields& fields, std::string_view text) {
  Packet packet = AddressedPacket(fields.magazine, 0);
  const auto has = [&](Control bit) { return (fields.controls & ControlBit(bit)) != 0 ? 1 : 0; };
  const int s = fields.subcode;
  const int option = fields.nationalOption;
  const int nibbles[8] = {
      fields.page & 0xF,
      fields.page >> 4 & 0xF,
      s & 0xF,
      (s >> 4 & 0x7) | has(Control::C4) << 3,
      s >> 8 & 0xF,
      (s >> 12 & 0x3) | has(Control::C5) << 2 | has(Control::C6) << 3,
      has(Control::C7) | has(Control::C8) << 1 | has(Control::C9) << 2 | has(Control::C10) << 3,
      has(Control::C11) | (option >> 2 & 1) << 1 | (option >> 1 & 1) << 2 | (option & 1) << 3,
  };
  for (int i = 0; i < 8; ++i) packet[static_cast<size_t>(2 + i)] = Hamming84Encode(nibbles[i]);
  PutText(packet, 10, kHeaderTextSize, text);
  return packet;
}

Packet DisplayRowPacket(int magazine, int row, std::string_view text) {
  Packet packet = AddressedPacket(magazine, row);
  PutText(packet, 2, kRowTextSize, text);
  return packet;
}

Packet LinkPacket(int magazine, const std::array<PageLink, 6>& links) {
  Packet packet = AddressedPacket(magazine, 27);
  packet[2] = Hamming84Encode(0);
  for (size_t i = 0; i < links.size(); ++i) PutLink(packet, 3 + 6 * static_cast<int>(i), links[i], magazine);
  packet[39] = Hamming84Encode(0x8);  // link control: bit 3 shows row 24
  return packet;
}

Packet EnhancementPacket(int magazine, int designation, std::span<const Triplet> triplets) {
  Packet packet = AddressedPacket(magazine, 26);
  packet[2] = Hamming84Encode(designation);
  for (int i = 0; i < kTripletsPerPacket; ++i) {
    const Triplet t =
        static_cast<size_t>(i) < triplets.size() ? triplets[static_cast<size_t>(i)] : kTerminationTriplet;
    const uint32_t value = static_cast<uint32_t>(t.address & 0x3F) | static_cast<uint32_t>(t.mode & 0x1F) << 6 |
                           static_cast<uint32_t>(t.data & 0x7F) << 11;
    Hamming2418Encode(value, &packet[static_cast<size_t>(3 + 3 * i)]);
  }
  return packet;
}

Packet ServiceDataPacket(const ServiceData& data) {
  Packet packet = AddressedPacket(0, 30);
  packet[2] = Hamming84Encode(0);
  PutLink(packet, 3, data.initialPage, 0);
  packet[9] = static_cast<uint8_t>(data.networkId >> 8);
  packet[10] = static_cast<uint8_t>(data.networkId);
  packet[11] = 0x81;  // offset 0 half-hours, positive; bits 0 and 7 are reserved ones

  const int64_t mjd = ModifiedJulianDay(data.utcSeconds);
  packet[12] = static_cast<uint8_t>(mjd / 10000 % 10 + 1);
  packet[13] = DigitPair(static_cast<int>(mjd / 100 % 100));
  packet[14] = DigitPair(static_cast<int>(mjd % 100));
  const CivilTime utc = CivilFromUnix(data.utcSeconds);
  packet[15] = DigitPair(utc.hour);
  packet[16] = DigitPair(utc.minute);
  packet[17] = DigitPair(utc.second);
  for (size_t i = 18; i < 22; ++i) packet[i] = Hamming84Encode(0);
  PutText(packet, 22, 20, data.status);
  return packet;
}

}  // namespace ttx::gen

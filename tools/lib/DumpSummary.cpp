// What a dump file holds.
#include "DumpSummary.h"

#include <cstdio>

#include "PacketCoding.h"

namespace ttx::tools {

void DumpSummary::Add(const DumpRecord& record, const DumpFrame& frame) {
  // firstStamp is set by the first record only; lastStamp follows every record.
  if (records == 0) firstStamp = record.stamp;
  lastStamp = record.stamp;
  ++records;
  // All rows are counted here, including those whose address cannot be corrected.
  packets += static_cast<uint64_t>(record.rows);
  for (int i = 0; i < record.rows; ++i) {
    const uint8_t* packet = frame.rows[i];
    // A packet with an uncorrectable address is counted but not classified further.
    if (!IsAddressValid(packet)) {
      ++badAddresses;
      continue;
    }
    const int magazine = PacketMagazine(packet);
    const int number = PacketNumber(packet);
    // Magazine value 0 is magazine 8, so this counts packets 8/30.
    if (number == 30 && magazine == 0) ++serviceDataPackets;
    if (number != 0 || !IsHeaderValid(packet)) continue;
    ++headers;
    const int page = HeaderPageNumber(packet);
    // Time-filling headers are counted apart and never set a bit in pages.
    if (page == 0xFF)
      ++fillerHeaders;
    else
      pages[magazine].set(static_cast<size_t>(page));
  }
}

std::string DescribePacket(const uint8_t* packet) {
  if (!IsAddressValid(packet)) return "address beyond correction";
  const int magazine = PacketMagazine(packet);
  const int number = PacketNumber(packet);
  char text[80];
  // Magazine value 0 is shown as 8, as users number magazines 1-8.
  int length = std::snprintf(text, sizeof text, "magazine %d row %d", magazine == 0 ? 8 : magazine, number);
  if (number == 0) {
    if (IsHeaderValid(packet)) {
      // The page is written as the magazine digit followed by two hex digits; for example, value 1
      // with page 0x00 reads "page 100".
      std::snprintf(text + length, sizeof text - length, " page %d%02X subcode %04X", magazine == 0 ? 8 : magazine,
                    HeaderPageNumber(packet), HeaderSubcode(packet));
    } else {
      std::snprintf(text + length, sizeof text - length, " header beyond correction");
    }
  } else if (number >= 26) {
    // Only rows 26 and above carry a designation code.
    int error = 0;
    const int designation = DesignationCode(packet, &error);
    if (error == 0)
      std::snprintf(text + length, sizeof text - length, " designation %d", designation);
    else
      std::snprintf(text + length, sizeof text - length, " designation beyond correction");
  }
  return text;
}

}  // namespace ttx::tools

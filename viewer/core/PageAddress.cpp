// Packing of page addresses and selections into message parameters.
#include "PageAddress.h"

#include "PageRecord.h"

namespace ttx {

uint32_t PackPageAddress(const PageAddress& address) {
  // Example: channel -1 or 300 packs as 0xFF and is read back as kCurrentStation; channel 3,
  // magazine 1, page 0x00, subpage 2 gives 0x02000103.
  const uint32_t channel =
      address.Channel < 0 || address.Channel >= 0xFF ? 0xFFu : static_cast<uint32_t>(address.Channel);
  return channel | uint32_t{address.Magazine} << 8 | uint32_t{address.Page} << 16 |
         uint32_t{address.SubPage} << 24;
}

PageAddress UnpackPageAddress(uint32_t packed) {
  const uint8_t channel = packed & 0xFF;
  return {channel == 0xFF ? kCurrentStation : static_cast<int16_t>(channel),
          static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
          static_cast<uint8_t>(packed >> 24), {}};
}

std::optional<PageSelection> UnpackSelection(uint32_t packed) {
  const uint32_t start = packed & 0xFFFF;
  const uint32_t length = packed >> 16;
  const uint32_t row = start / kPacketSize;
  const uint32_t first = start % kPacketSize;
  // A zero length is the no-selection value, and the run must fit on its row. Example: 0x000A0059
  // is start 89, which is row 2, first 5, giving First 5 and Last 14.
  if (length == 0 || row > kDisplayRows - 1 || first + length > kPacketSize) return std::nullopt;
  return PageSelection{static_cast<uint8_t>(row), static_cast<uint8_t>(first),
                       static_cast<uint8_t>(first + length - 1)};
}

uint32_t PackSelection(const PageSelection& selection) {
  // Expects Last not before First. The length counts both ends, so First 5 and Last 14 pack a
  // length of 10.
  const uint32_t start = uint32_t{selection.Row} * kPacketSize + selection.First;
  const uint32_t length = uint32_t{selection.Last} - selection.First + 1u;
  return start | length << 16;
}

}  // namespace ttx

// The broadcast clock of packet 8/30 format 1.
#include "BroadcastClock.h"

#include "Calendar.h"

namespace ttx {
namespace {

constexpr size_t kMjdFirstByte = 12;
constexpr size_t kUtcFirstByte = 15;

// A digit sent plus 1 in four bits; -1 when the result is not 0-9.
int Digit(uint8_t nibble) {
  const int digit = (nibble & 0x0F) - 1;
  return digit >= 0 && digit <= 9 ? digit : -1;
}

// Two digits of one byte, tens in the high half; -1 when either is bad.
int DigitPair(uint8_t byte) {
  const int tens = Digit(static_cast<uint8_t>(byte >> 4));
  const int units = Digit(byte);
  return tens < 0 || units < 0 ? -1 : tens * 10 + units;
}

}  // namespace

std::optional<UtcDateTime> DecodeBroadcastTime(const uint8_t (&row)[kPacketSize]) {
  const int mjdHigh = Digit(row[kMjdFirstByte]);
  const int mjdMiddle = DigitPair(row[kMjdFirstByte + 1]);
  const int mjdLow = DigitPair(row[kMjdFirstByte + 2]);
  const int hour = DigitPair(row[kUtcFirstByte]);
  const int minute = DigitPair(row[kUtcFirstByte + 1]);
  const int second = DigitPair(row[kUtcFirstByte + 2]);
  if (mjdHigh < 0 || mjdMiddle < 0 || mjdLow < 0) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;

  const int64_t mjd = mjdHigh * 10000 + mjdMiddle * 100 + mjdLow;
  const CivilDate date = CivilFromDays(mjd - kMjdOfUnixEpoch);
  return UtcDateTime{date.year, date.month, date.day, hour, minute, second};
}

bool ClockSynchronisation::OnServiceData(const uint8_t (*row)[kPacketSize], IClockSetter& setter) {
  m_serviceDataReceived = true;
  if (!m_pending || !row) return false;
  const std::optional<UtcDateTime> time = DecodeBroadcastTime(*row);
  if (!time) return false;
  setter.SetClock(*time);
  m_pending = false;
  return true;
}

}  // namespace ttx

// Setting the PC's clock.
#include "SystemClockSetter.h"

#include <windows.h>

namespace ttx::display {

// Copies the date and time field by field into a SYSTEMTIME, leaving milliseconds and the weekday
// at zero; SetSystemTime reads the fields as UTC, so no time-zone shift is made here.
void CSystemClockSetter::SetClock(const UtcDateTime& time) {
  SYSTEMTIME system{};
  system.wYear = static_cast<WORD>(time.year);
  system.wMonth = static_cast<WORD>(time.month);
  system.wDay = static_cast<WORD>(time.day);
  system.wHour = static_cast<WORD>(time.hour);
  system.wMinute = static_cast<WORD>(time.minute);
  system.wSecond = static_cast<WORD>(time.second);
  SetSystemTime(&system);  // computes the weekday itself
}

}  // namespace ttx::display

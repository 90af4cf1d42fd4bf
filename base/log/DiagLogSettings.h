// Test seam of the diagnostic log writer: where entries go and which clock
// stamps them.  Product code never changes these; tests point the log at a
// file of their own and fix the clock, then restore the defaults.
//
// The settings are read by every QorLog call without a lock: change them only
// while no other thread of the process logs.
#pragma once

#include "DiagLog.h"

#include <ctime>
#include <string>

// The local time from the system clock (the writer's default clock).
std::tm SystemLocalTime();

struct DiagLogSettings {
  std::string path = kQorLogPath;
  std::tm (*localTime)() = SystemLocalTime;
};

// The settings of this module's copy of the writer (each DLL or program that
// links the log has its own).
DiagLogSettings& DiagLogTestSeam();

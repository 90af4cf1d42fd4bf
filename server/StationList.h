// The stations as the tuner last reported them: their count and their names
// in the system's 8-bit code page.  Refreshed on the tuner's thread while
// clients read on theirs, so every access takes the list's lock.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class CStationList {
 public:
  // Replaces count and names at once.
  void Replace(short count, std::vector<std::string> names);

  short Count() const;
  // The name of `station` (-1 means station 0) as a new BSTR, empty when the
  // station is not below the count or has no name; null when out of memory.
  BSTR Name(short station) const;
  // Name of `station` in the 8-bit code page; empty as above.
  std::string NarrowName(short station) const;

 private:
  mutable std::mutex m_lock;
  short m_count = 0;
  std::vector<std::string> m_names;
};

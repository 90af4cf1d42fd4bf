// The station list.
#include "StationList.h"

#include "TextConversion.h"

void CStationList::Replace(short count, std::vector<std::string> names) {
  // Count and names are swapped under one lock, so a reader never pairs a new count with old
  // names.
  std::lock_guard<std::mutex> guard(m_lock);
  m_count = count;
  m_names = std::move(names);
}

short CStationList::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_count;
}

std::string CStationList::NarrowName(short station) const {
  if (station == -1) station = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  // The name must lie below both the count and the names held, since a narrowing that ran out of
  // memory can leave fewer names than the count.
  if (station < 0 || station >= m_count || static_cast<size_t>(station) >= m_names.size()) return {};
  return m_names[station];
}

BSTR CStationList::Name(short station) const {
  const std::wstring wide = ttx::Widen(NarrowName(station));
  // An empty name still gives a non-null empty BSTR, so null here means the allocation failed.
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A table of advise registrations whose cookie is the entry's index, as the
// header, station, service-data and special sink lists hand out.
//
// Add puts a record into the first empty entry, or appends one; Remove
// empties an entry, shortening the table when it was the last.  A cookie
// that names no live entry (out of range, or a hole) is refused without
// touching anything.  Callers hold the table's lock around every call and
// while they walk the entries.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A sink call's result that says its object can never be called again: the
// client's process or apartment has gone, or it disconnected the sink.
inline bool SinkIsGone(HRESULT hr) {
  return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE ||
         hr == CO_E_OBJNOTCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
}

template <class Record>
class CSinkTable {
 public:
  // The index given to `record`, the registration's cookie.  MAY throw
  // std::bad_alloc, the table then unchanged.
  uint32_t Add(std::unique_ptr<Record> record) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (!m_entries[i]) {
        m_entries[i] = std::move(record);
        return static_cast<uint32_t>(i);
      }
    }
    m_entries.push_back(std::move(record));
    return static_cast<uint32_t>(m_entries.size() - 1);
  }

  // The record of a live registration, taken out of the table; null when
  // `cookie` names none.
  std::unique_ptr<Record> Remove(uint32_t cookie) {
    if (cookie >= m_entries.size() || !m_entries[cookie]) return nullptr;
    std::unique_ptr<Record> record = std::move(m_entries[cookie]);
    if (cookie + 1 == m_entries.size()) m_entries.pop_back();
    return record;
  }

  // Calls visit(cookie, record) for every live entry in index order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i]) visit(static_cast<uint32_t>(i), *m_entries[i]);
    }
  }

  // Calls call(cookie, record) for every live entry in index order, under
  // the table's lock, and takes out the registrations whose call answered
  // that the sink is gone for good (SinkIsGone).  Their records are
  // destroyed, and so their sinks released, after the lock is left.
  template <class Call>
  void CallEach(Call&& call) {
    std::vector<std::unique_ptr<Record>> gone;  // destroyed after the guard
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (!m_entries[i] || !SinkIsGone(call(static_cast<uint32_t>(i), *m_entries[i]))) continue;
      try {
        gone.push_back(nullptr);
      } catch (const std::bad_alloc&) {
        continue;  // keeps the registration; the next call tries again
      }
      gone.back() = std::move(m_entries[i]);
    }
    while (!m_entries.empty() && !m_entries.back()) m_entries.pop_back();
  }

  size_t Size() const { return m_entries.size(); }
  std::mutex& Lock() { return m_lock; }

 private:
  std::mutex m_lock;
  std::vector<std::unique_ptr<Record>> m_entries;
};

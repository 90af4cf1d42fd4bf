// A table of advise registrations whose cookie is the entry's index, as the
// header, station, service-data and special sink lists hand out.
//
// Add puts a record into the first free entry, or appends one; Remove ends a
// registration and frees its entry, shortening the table when it was the
// last.  A cookie that names no registration (out of range, or a free entry)
// is refused without touching anything.  Every method takes the table's lock.
//
// Re-entry.  The lock is re-entrant, as the design's critical sections are:
// CallEach holds it while it calls the sinks, and a sink MAY call back into
// the table on the same thread (Add, Remove, or another walk).  Another
// thread's Add or Remove waits for the walk, so once Remove has returned on
// another thread its sink is never called again.  A registration ended
// during a walk is not called later in it; its record, and with it the sink
// reference, is released when the outermost walk has left the lock, so no
// sink is released under the lock or while it is still being called.
//
// Gone sinks.  A registration whose call answers that its sink is gone for
// good (SinkIsGone) is dropped: never called again and its sink released,
// but its index stays taken until its owner's Remove, so that a cookie only
// ever removes the registration it was given for, even though the client
// that caused the answer may still be alive.  A client that never unadvises
// keeps its entries taken: one slot per dropped registration.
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

// Destroys the records that `takeOne` hands out under `lock`, one at a time
// and each after the lock is left, until it hands out none.
template <class Lock, class TakeOne>
void ReleaseOutside(Lock& lock, TakeOne&& takeOne) {
  for (;;) {
    decltype(takeOne()) released;  // destroyed after the guard
    {
      std::lock_guard<Lock> guard(lock);
      released = takeOne();
    }
    if (!released) return;
  }
}

template <class Record>
class CSinkTable {
 public:
  // The index given to `record`, the registration's cookie.  MAY throw
  // std::bad_alloc, the table and `record` then unchanged.
  uint32_t Add(std::unique_ptr<Record>& record) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t index = 0;
    while (index < m_entries.size() && m_entries[index].state != State::Free) ++index;
    if (index == m_entries.size()) m_entries.emplace_back();
    m_entries[index] = {std::move(record), State::Live};
    return static_cast<uint32_t>(index);
  }

  // Ends the registration `cookie` names, live or dropped; false, nothing
  // touched, when it names none.
  bool Remove(uint32_t cookie) {
    std::unique_ptr<Record> released;  // destroyed after the guard
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (cookie >= m_entries.size()) return false;
    Entry& entry = m_entries[cookie];
    if (entry.state != State::Live && entry.state != State::Dropped) return false;
    if (m_walks > 0 && entry.record) {
      // Our own walk is up the stack: the record may be in a call right now.
      Retire(entry, State::Ending);
      return true;
    }
    if (entry.state == State::Dropped && entry.record) --m_retired;  // a walk just ended: not released yet
    released = std::move(entry.record);
    entry.state = State::Free;
    TrimFreeTail();
    return true;
  }

  // Calls call(cookie, record) for every live registration in index order,
  // under the lock (see above), and drops those whose call answered that the
  // sink is gone.  `call` returns the sink's HRESULT and MUST NOT throw.
  template <class Call>
  void CallEach(Call&& call) {
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      ++m_walks;
      // By index: a sink's re-entry MAY grow the table, but never frees an
      // entry that holds a record while a walk runs.
      for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].state != State::Live) continue;
        const HRESULT hr = call(static_cast<uint32_t>(i), *m_entries[i].record);
        if (SinkIsGone(hr) && m_entries[i].state == State::Live) Retire(m_entries[i], State::Dropped);
      }
      --m_walks;
    }
    ReleaseOutside(m_lock, [this] { return TakeRetired(); });
  }

 private:
  enum class State : uint8_t {
    Free,     // no registration; Add may use it
    Live,     // called by walks
    Dropped,  // its sink is gone: not called, index kept for its owner's Remove
    Ending,   // removed during a walk: not called, freed once its record is released
  };
  struct Entry {
    std::unique_ptr<Record> record;  // null for Free, and for Dropped once released
    State state = State::Free;
  };

  // A walk is running: the record stays until the walk has ended.
  void Retire(Entry& entry, State state) {
    if (entry.state == State::Live) ++m_retired;
    entry.state = state;
  }

  // The record of one ended or dropped registration, taken out; null when
  // none is waiting or a walk still runs.
  std::unique_ptr<Record> TakeRetired() {
    if (m_walks > 0 || m_retired == 0) return nullptr;
    for (Entry& entry : m_entries) {
      if (entry.state == State::Live || !entry.record) continue;
      --m_retired;
      std::unique_ptr<Record> record = std::move(entry.record);
      if (entry.state == State::Ending) {
        entry.state = State::Free;
        TrimFreeTail();
      }
      return record;
    }
    return nullptr;
  }

  void TrimFreeTail() {
    while (!m_entries.empty() && m_entries.back().state == State::Free) m_entries.pop_back();
  }

  std::recursive_mutex m_lock;
  std::vector<Entry> m_entries;
  int m_walks = 0;         // walks in progress, all on the thread that holds the lock
  size_t m_retired = 0;    // entries not Live that still hold a record
};

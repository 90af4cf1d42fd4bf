// CReferenceCount: the interlocked reference count of a free-threaded
// object.  It starts at 1, the creator's reference; the owner deletes (or
// ends) itself when Decrement reaches zero.  A count that has reached zero
// never rises again through IncrementIfAlive, so that a lookup racing with
// the last Release cannot revive an object on its way out.
#pragma once

#include <windows.h>

#include <atomic>

namespace ttx::com {

class CReferenceCount {
 public:
  CReferenceCount() = default;
  CReferenceCount(const CReferenceCount&) = delete;
  CReferenceCount& operator=(const CReferenceCount&) = delete;

  // The new count.
  ULONG Increment() noexcept { return ++m_count; }
  ULONG Decrement() noexcept { return --m_count; }

  // Increments unless the count is zero; false (and no change) then.
  bool IncrementIfAlive() noexcept {
    ULONG count = m_count.load();
    while (count != 0) {
      if (m_count.compare_exchange_weak(count, count + 1)) return true;
    }
    return false;
  }

 private:
  std::atomic<ULONG> m_count{1};
};

}  // namespace ttx::com

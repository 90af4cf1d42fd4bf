// CStackObject<TInterfaces...>: the IUnknown of a test double that lives on
// the test's stack (or in its fixture) and is handed to the code under test
// as a COM object: a sink, a source, a tuner, an outer object.
//
// QueryInterface is the shared one of CMultiInterfaceObject: IUnknown, as the
// first listed interface, and each listed interface, with a reference.  The
// reference count is this class's own: real and interlocked (the code under
// test calls from its own threads), it starts at 1 for the owner and never
// deletes (the base's deleting count stays unused).  When the double goes
// its count MUST be back at 1: a reference still held elsewhere is a leak
// and a pointer about to dangle, a count below 1 a release too many; either
// fails the test that owns the double.  A double whose references are
// dropped on other threads (a search's thread, a COM stub) waits with
// WaitUntilReleased before it goes.
//
//   class CPageSink final : public ttxtest::CStackObject<IPageAdvise> { ...the three methods... };
//   CPageSink sink;
//   server->AdvisePage(0, 1, 0x00, 0, &cookie, sink.Unknown());
//   EXPECT_EQ(sink.Refs(), 2u);
//
// A double that answers more than its listed interfaces (an outer object
// handing requests to the object it aggregates) overrides QueryInterface and
// calls this one for the rest.  CStackObject<IUnknown> itself is an object
// with no interface but IUnknown.
#pragma once

#include <unknwn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <typeinfo>

#include "MultiInterfaceObject.h"

namespace ttxtest {

template <class TFirst, class... TOthers>
class CStackObject : public CMultiInterfaceObject<TFirst, TOthers...> {
 public:
  CStackObject() = default;
  ~CStackObject() override {
    const LONG count = m_refs.load();
    if (count != kOwnerOnly) {
      ADD_FAILURE() << "test double " << typeid(TFirst).name() << " goes with reference count " << count
                    << ", expected " << kOwnerOnly << " (its owner's)";
    }
  }

  STDMETHODIMP_(ULONG) AddRef() noexcept override { return static_cast<ULONG>(++m_refs); }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    // The count drops and the waiter is told under one lock: a waiter that
    // sees the owner's count may destroy the object at once, so the last
    // release touches nothing of it after the lock is given back.
    std::lock_guard<std::mutex> guard(m_lock);
    const LONG count = --m_refs;
    if (count == kOwnerOnly) m_released.notify_all();
    return count > 0 ? static_cast<ULONG>(count) : 0;
  }

  // The object's identity.
  IUnknown* Unknown() { return static_cast<TFirst*>(this); }

  // The current count: 1 while only the owner holds the object.
  ULONG Refs() const {
    const LONG count = m_refs.load();
    return count > 0 ? static_cast<ULONG>(count) : 0;
  }

  // Waits up to `limit` until only the owner holds the object; true when
  // it does.
  bool WaitUntilReleased(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_released.wait_for(guard, limit, [this] { return m_refs.load() == kOwnerOnly; });
  }

 private:
  static constexpr LONG kOwnerOnly = 1;

  std::atomic<LONG> m_refs{kOwnerOnly};
  mutable std::mutex m_lock;
  mutable std::condition_variable m_released;
};

}  // namespace ttxtest

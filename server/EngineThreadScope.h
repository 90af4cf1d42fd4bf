// Marks, for as long as it lives, the calling thread as one that the
// engine's end waits for: the notification thread while it handles an
// event, a search thread while it searches, a packet source's or tuner's
// thread while it is inside a call into the engine, and the thread that runs
// the end itself.  The end joins the notification and search threads and
// unadvises the source and the tuner (which wait for their calls to return),
// so when the last engine reference goes on a marked thread the end is
// handed to a thread of its own, and a new engine asked for there is
// refused rather than waited for (CTeletext).
//
// The mark lives in a Win32 TLS slot rather than a thread_local: the module
// MAY be unloaded while threads that it marked live on, and its slot is
// freed with it.  Without a slot (none left) no thread counts as marked.
#pragma once

#include <windows.h>

#include <cstdint>

class CEngineThreadScope {
 public:
  CEngineThreadScope() { Add(1); }
  ~CEngineThreadScope() { Add(-1); }
  CEngineThreadScope(const CEngineThreadScope&) = delete;
  CEngineThreadScope& operator=(const CEngineThreadScope&) = delete;

  static bool Active() { return Depth() > 0; }

 private:
  class CSlot {
   public:
    CSlot() : m_index(TlsAlloc()) {}
    ~CSlot() {
      if (m_index != TLS_OUT_OF_INDEXES) TlsFree(m_index);
    }
    CSlot(const CSlot&) = delete;
    CSlot& operator=(const CSlot&) = delete;
    DWORD Index() const { return m_index; }

   private:
    DWORD m_index;
  };

  static DWORD Slot() {
    static const CSlot slot;
    return slot.Index();
  }
  // Scopes open on this thread.
  static intptr_t Depth() {
    const DWORD slot = Slot();
    return slot == TLS_OUT_OF_INDEXES ? 0 : reinterpret_cast<intptr_t>(TlsGetValue(slot));
  }
  static void Add(intptr_t change) {
    const DWORD slot = Slot();
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(Depth() + change));
  }
};

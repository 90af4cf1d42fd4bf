// CRecordingNotify: a packet source's consumer for tests.  It records every
// TeletextData call (rows, a copy of the frame, status, calling thread) and
// lets a test wait for a number of calls.  Free-threaded: sources call it on
// their own threads.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "SingleInterfaceObject.h"
#include "lumivbi.h"

class CRecordingNotify final : public CSingleInterfaceObject<IWorldStandardTeletextNotify> {
 public:
  struct Call {
    short rows = 0;
    bool framePresent = false;
    std::vector<uint8_t> bytes;  // rows x 42 bytes, when rows > 0 and a frame came
    WstStatus status = ST_OK;
    DWORD threadId = 0;
  };

  // At reference count 1.
  CRecordingNotify() = default;

  // Records the call; S_OK, or the result set by SetResult.
  STDMETHODIMP TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept override;

  // What TeletextData returns from now on (a consumer that fails).
  void SetResult(HRESULT hr) { m_result = hr; }

  size_t Count() const;
  std::vector<Call> Calls() const;
  // Waits until at least `count` calls have come or `timeoutMs` has passed;
  // true when they came.
  bool WaitForCalls(size_t count, DWORD timeoutMs) const;
  // The current reference count (taking one reference and dropping it again).
  ULONG Refs() {
    AddRef();
    return Release();
  }

 private:
  ~CRecordingNotify() override = default;

  std::atomic<HRESULT> m_result{S_OK};
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::vector<Call> m_calls;
};

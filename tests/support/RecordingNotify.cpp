// The recording consumer of the source tests (see RecordingNotify.h).
#include "RecordingNotify.h"

#include <chrono>

// Copies Rows times 42 bytes out of the caller's frame, which is only read during the call; with
// no frame, or with Rows of zero or less, bytes stays empty.
STDMETHODIMP CRecordingNotify::TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept {
  Call call;
  call.rows = Rows;
  call.framePresent = pFrame != nullptr;
  if (pFrame && Rows > 0) call.bytes.assign(&pFrame[0][0], &pFrame[0][0] + static_cast<size_t>(Rows) * 42);
  call.status = Status;
  call.threadId = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
  }
  // Waiters are woken after the lock is given back; WaitForCalls rechecks the count under the
  // lock, so no recorded call goes unseen.
  m_changed.notify_all();
  return m_result;
}

size_t CRecordingNotify::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_calls.size();
}

std::vector<CRecordingNotify::Call> CRecordingNotify::Calls() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_calls;
}

bool CRecordingNotify::WaitForCalls(size_t count, DWORD timeoutMs) const {
  std::unique_lock<std::mutex> guard(m_lock);
  // The predicate is checked before any wait, so when enough calls are already recorded this
  // returns true at once.
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_calls.size() >= count; });
}

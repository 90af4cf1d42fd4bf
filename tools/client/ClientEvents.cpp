// The queue between the client's sinks and its main thread.
#include "ClientEvents.h"

#include <chrono>

namespace {

// An event that a waiting one makes redundant.
bool SameWaiting(const ClientEvent& waiting, const ClientEvent& event) {
  // A waiting event absorbs a new one only for the same operation and kind: any HeaderChanged
  // matches, PageChanged only on the same subpage, and FoundPage or SearchFinished never, so every
  // hit and the finish are kept.
  if (waiting.tag != event.tag || waiting.kind != event.kind) return false;
  return event.kind == ClientEventKind::HeaderChanged ||
         (event.kind == ClientEventKind::PageChanged && waiting.subPage == event.subPage);
}

}  // namespace

void CClientEvents::Post(const ClientEvent& event) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const ClientEvent& waiting : m_queue) {
      // A duplicate returns before the push and without a notify, so the queue stays bounded under
      // a flood of header changes.
      if (SameWaiting(waiting, event)) return;
    }
    m_queue.push_back(event);
  }
  // Notifying after the lock is released lets woken waiters take m_lock at once.
  m_posted.notify_all();
}

void CClientEvents::Interrupt() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_interrupted = true;
  }
  m_posted.notify_all();
}

bool CClientEvents::Interrupted() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_interrupted;
}

std::optional<ClientEvent> CClientEvents::Wait(uint32_t tag, uint32_t timeoutMs) {
  // INFINITE (0xFFFFFFFF) from Follow becomes a deadline about 49.7 days ahead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    // m_interrupted is never cleared, so every later Wait returns at once.
    if (m_interrupted) return ClientEvent{ClientEventKind::Interrupted, tag};
    while (!m_queue.empty()) {
      const ClientEvent event = m_queue.front();
      m_queue.pop_front();
      // Events of other tags are popped and discarded here, for example a late PageChanged of a
      // finished Follow.
      if (event.tag == tag) return event;
    }
    // Wakeups that bring only other tags loop back; nothing is returned only when the deadline
    // passed with the queue empty and no interrupt.
    if (m_posted.wait_until(guard, deadline) == std::cv_status::timeout && m_queue.empty() && !m_interrupted) {
      return std::nullopt;
    }
  }
}

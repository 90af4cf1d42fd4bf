// The server's one notification thread: every client callback of page,
// header, service-data and special-page events is made here, never on the
// packet thread or under the cache lock.
//
// The engine posts its events (ITeletextEvents::Post) as thread messages;
// the thread joins the multithreaded apartment, takes them in order and
// hands each to its handler.  Stop posts WM_QUIT and waits for the thread
// while dispatching the waiting thread's own messages, so a caller in a
// single-threaded apartment keeps serving calls; events still queued behind
// WM_QUIT are dropped.
#pragma once

#include <windows.h>

#include "EngineEvents.h"

// What the thread does with each event; called on the notification thread
// only.
class INotificationHandler {
 public:
  virtual void HandleEvent(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) = 0;

 protected:
  ~INotificationHandler() = default;
};

class CNotificationThread final : public ttx::ITeletextEvents {
 public:
  // `handler` MUST outlive the thread.
  explicit CNotificationThread(INotificationHandler& handler) : m_handler(handler) {}
  ~CNotificationThread();
  CNotificationThread(const CNotificationThread&) = delete;
  CNotificationThread& operator=(const CNotificationThread&) = delete;

  // Starts the thread and waits until its message queue exists, so no early
  // post is lost.  The system's error as an HRESULT when it cannot start.
  HRESULT Start();
  // Ends the thread (see above); nothing when it does not run.
  void Stop();

  // ITeletextEvents: a post that fails is ignored.
  void Post(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) override;

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Run();

  INotificationHandler& m_handler;
  HANDLE m_hThread = nullptr;
  DWORD m_threadId = 0;
  HANDLE m_queueReady = nullptr;
};

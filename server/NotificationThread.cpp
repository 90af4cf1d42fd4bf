// The notification thread.
#include "NotificationThread.h"

#include <objbase.h>

#include "TtMessages.h"

namespace {

// The registered message that carries an engine event.
UINT MessageOf(ttx::EngineEvent event) {
  const TtMessages& messages = TtMessages::Get();
  switch (event) {
    case ttx::EngineEvent::PageChanged: return messages.PageChanged;
    case ttx::EngineEvent::SubPageChanged: return messages.SubPageChanged;
    case ttx::EngineEvent::NumSubPagesChanged: return messages.NumSubPagesChanged;
    case ttx::EngineEvent::HeaderChanged: return messages.HeaderChanged;
    case ttx::EngineEvent::ServiceDataChanged: return messages.ServiceDataChanged;
    case ttx::EngineEvent::SpecialAdvise: return messages.SpecialAdvise;
    case ttx::EngineEvent::AsyncChannelChange: return messages.AsyncChannelChange;
  }
  return 0;
}

// The engine event a message carries; false for any other message.
bool EventOf(UINT message, ttx::EngineEvent& event) {
  static constexpr ttx::EngineEvent kEvents[] = {
      ttx::EngineEvent::PageChanged,        ttx::EngineEvent::SubPageChanged,
      ttx::EngineEvent::NumSubPagesChanged, ttx::EngineEvent::HeaderChanged,
      ttx::EngineEvent::ServiceDataChanged, ttx::EngineEvent::SpecialAdvise,
      ttx::EngineEvent::AsyncChannelChange};
  for (ttx::EngineEvent candidate : kEvents) {
    // The message != 0 test keeps WM_NULL from matching an event whose registered number is 0.
    if (message != 0 && MessageOf(candidate) == message) {
      event = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

CNotificationThread::~CNotificationThread() { Stop(); }

HRESULT CNotificationThread::Start() {
  // A second Start while the thread runs succeeds without starting another.
  if (m_hThread) return S_OK;
  // Manual-reset and unsignalled; Run sets it once its queue exists.
  m_queueReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_queueReady) return HRESULT_FROM_WIN32(GetLastError());
  m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_threadId);
  if (!m_hThread) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(m_queueReady);
    m_queueReady = nullptr;
    return hr;
  }
  const HANDLE handles[2] = {m_queueReady, m_hThread};
  // Also waiting on the thread handle lets Start return if the thread ends before setting the
  // event.
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  return S_OK;
}

void CNotificationThread::Stop() {
  if (!m_hThread) return;
  PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
  // Any result other than WAIT_OBJECT_0 means input arrived for this thread; pumping it keeps a
  // single-threaded caller serving calls while it waits.
  while (MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Leaves the inner pump once the thread has ended, so the outer wait returns at once.
      if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) break;
    }
  }
  CloseHandle(m_hThread);
  CloseHandle(m_queueReady);
  // Cleared so a later Start builds everything anew and a second Stop does nothing.
  m_hThread = nullptr;
  m_queueReady = nullptr;
  m_threadId = 0;
}

void CNotificationThread::Post(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) {
  // Before Start or after Stop the thread id is 0 and the post fails, which is ignored; lParam
  // keeps its sign when widened.
  PostThreadMessageW(m_threadId, MessageOf(event), wParam, static_cast<LPARAM>(lParam));
}

DWORD WINAPI CNotificationThread::ThreadProc(void* self) {
  static_cast<CNotificationThread*>(self)->Run();
  return 0;
}

void CNotificationThread::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  MSG msg;
  // A thread has a message queue once it has asked for a message.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // From here on Post succeeds and Start may return.
  SetEvent(m_queueReady);
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ttx::EngineEvent event;
    // Only thread messages carrying an event reach the handler, with wParam and lParam narrowed
    // back to the widths Post took; others are dispatched as usual.
    if (msg.hwnd == nullptr && EventOf(msg.message, event)) {
      m_handler.HandleEvent(event, static_cast<uint32_t>(msg.wParam), static_cast<int32_t>(msg.lParam));
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CoUninitialize();
}

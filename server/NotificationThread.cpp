// The notification thread.
#include "NotificationThread.h"

#include <objbase.h>

#include "TtMessages.h"

CNotificationThread::~CNotificationThread() { Stop(); }

HRESULT CNotificationThread::Start() {
  if (m_hThread) return S_OK;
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
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  return S_OK;
}

void CNotificationThread::Stop() {
  if (!m_hThread) return;
  PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
  while (MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) break;
    }
  }
  CloseHandle(m_hThread);
  CloseHandle(m_queueReady);
  m_hThread = nullptr;
  m_queueReady = nullptr;
  m_threadId = 0;
}

void CNotificationThread::Post(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) {
  PostThreadMessageW(m_threadId, TtMessages::Get().For(event), wParam, static_cast<LPARAM>(lParam));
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
  SetEvent(m_queueReady);
  const TtMessages& messages = TtMessages::Get();
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ttx::EngineEvent event;
    if (msg.hwnd == nullptr && messages.EventOf(msg.message, event)) {
      m_handler.HandleEvent(event, static_cast<uint32_t>(msg.wParam), static_cast<int32_t>(msg.lParam));
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CoUninitialize();
}

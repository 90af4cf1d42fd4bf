/*
 * Runs the user-interface thread's message loop. Each message passes the registered filters in the
 * order they were added, and the first filter that returns true consumes it; otherwise the message
 * is translated and dispatched. Idle handlers run once when the queue is found empty after a
 * message that counts as work. WM_PAINT and timer ticks do not re-arm them, so a blinking caret
 * cannot keep them running.
 */
#include "MessageLoop.h"

#include <algorithm>

namespace ttx::ui {

namespace {

// The caret's blink timer; the headers do not name it.
constexpr UINT kSystemTimer = 0x0118;

template <typename T>
void Erase(std::vector<T*>& items, T& item) {
  items.erase(std::remove(items.begin(), items.end(), &item), items.end());
}

}  // namespace

void CMessageLoop::AddFilter(IMessageFilter& filter) { m_filters.push_back(&filter); }
void CMessageLoop::RemoveFilter(IMessageFilter& filter) { Erase(m_filters, filter); }
void CMessageLoop::AddIdleHandler(IIdleHandler& handler) { m_idleHandlers.push_back(&handler); }
void CMessageLoop::RemoveIdleHandler(IIdleHandler& handler) { Erase(m_idleHandlers, handler); }

int CMessageLoop::Run() {
  bool idle = true;
  for (;;) {
    MSG message;
    // PM_NOREMOVE only looks, so the message stays queued for GetMessageW, which then blocks while
    // the queue is empty.
    if (idle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      RunIdleHandlers();
      idle = false;
    }
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return -1;
    if (!got) return static_cast<int>(message.wParam);
    Process(message);
    if (StartsIdle(message)) idle = true;
  }
}

void CMessageLoop::Process(MSG& message) {
  // A filter may remove itself (a modeless dialog that closes): walk a copy.
  const std::vector<IMessageFilter*> filters = m_filters;
  for (IMessageFilter* filter : filters) {
    if (filter->PreTranslateMessage(message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void CMessageLoop::RunIdleHandlers() {
  const std::vector<IIdleHandler*> handlers = m_idleHandlers;
  for (IIdleHandler* handler : handlers) handler->OnIdle();
}

bool CMessageLoop::StartsIdle(const MSG& message) {
  return message.message != WM_PAINT && message.message != WM_TIMER && message.message != kSystemTimer;
}

}  // namespace ttx::ui

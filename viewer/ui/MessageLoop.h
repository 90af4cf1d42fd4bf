// CMessageLoop: the user-interface thread's message loop, with the hooks
// the viewer needs: filters that see each message before it is dispatched
// (accelerators, modeless dialogs) and idle handlers that run when the
// queue has emptied after real work (toolbar and status pane updates).
#pragma once

#include <windows.h>

#include <vector>

namespace ttx::ui {

class IMessageFilter {
 public:
  // true: the message was consumed (translated or handled) and is not dispatched.
  virtual bool PreTranslateMessage(MSG& message) = 0;

 protected:
  ~IMessageFilter() = default;
};

class IIdleHandler {
 public:
  // Runs once each time the queue empties after a message other than
  // WM_PAINT and timer ticks.  MUST NOT block.
  virtual void OnIdle() = 0;

 protected:
  ~IIdleHandler() = default;
};

class CMessageLoop {
 public:
  // The loop does not own filters and handlers; each MUST be removed before
  // it is destroyed.  They may be added and removed from within the loop.
  void AddFilter(IMessageFilter& filter);
  void RemoveFilter(IMessageFilter& filter);
  void AddIdleHandler(IIdleHandler& handler);
  void RemoveIdleHandler(IIdleHandler& handler);

  // Runs until WM_QUIT and returns its exit code; -1 when GetMessage fails.
  int Run();

  // One message through the filters, then translated and dispatched.
  void Process(MSG& message);

  // Every idle handler once.
  void RunIdleHandlers();

 private:
  // Messages that come back by themselves and change no command state.
  static bool StartsIdle(const MSG& message);

  std::vector<IMessageFilter*> m_filters;
  std::vector<IIdleHandler*> m_idleHandlers;
};

}  // namespace ttx::ui

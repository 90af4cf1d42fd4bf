// CClientEvents: the queue through which the client's sinks hand server
// callbacks to the client's main thread.
//
// Callbacks arrive on threads the client does not own (the server's
// notification and search threads in process, RPC threads from another
// process); a sink only posts here and returns, and the main thread does
// every call back into the server and all printing.  Each event carries the
// tag of the operation whose sink posted it, so a late callback of a
// finished operation never counts for the next one.
//
// Repeated header changes, and page changes of one subpage, that are still
// waiting are posted once: the main thread reads the latest row or page
// anyway, and a flood of headers cannot grow the queue.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

enum class ClientEventKind : uint8_t {
  PageChanged,     // subPage
  HeaderChanged,
  FoundPage,       // channel, magazine, page, subPage, position, length
  SearchFinished,
  Interrupted,     // Interrupt(): ends every wait from now on
};

struct ClientEvent {
  ClientEventKind kind = ClientEventKind::Interrupted;
  uint32_t tag = 0;
  short channel = 0;
  BYTE magazine = 0;
  BYTE page = 0;
  BYTE subPage = 0;
  int position = 0;
  int length = 0;
};

class CClientEvents {
 public:
  // Any thread.
  void Post(const ClientEvent& event);
  // Any thread (a console control handler): every current and later Wait
  // returns an Interrupted event.
  void Interrupt();
  bool Interrupted() const;

  // The next event of operation `tag`, waiting at most `timeoutMs`; nothing
  // when the time ran out.  Events of other operations are dropped.
  std::optional<ClientEvent> Wait(uint32_t tag, uint32_t timeoutMs);

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_posted;
  std::deque<ClientEvent> m_queue;
  bool m_interrupted = false;
};

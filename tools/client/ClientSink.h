// CClientSink<Interface>: what the client's three sinks share: a
// free-threaded IUnknown for one sink interface and the post of an event,
// tagged with the operation the sink belongs to, to the client's queue.
//
// A sink is created at reference count 1 with Create and lives as long as
// anyone holds it: the server may release it after the client has moved on,
// so it keeps the queue alive itself.
#pragma once

#include <windows.h>

#include <memory>
#include <new>

#include "ClientEvents.h"
#include "SingleInterfaceObject.h"

template <class Interface>
class CClientSink : public CSingleInterfaceObject<Interface> {
 public:
  // A new `Sink` (derived from this class) at reference count 1.
  template <class Sink>
  static HRESULT Create(std::shared_ptr<CClientEvents> events, uint32_t tag, Interface** sink) {
    if (sink == nullptr) return E_POINTER;
    *sink = new (std::nothrow) Sink(std::move(events), tag);
    return *sink != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  CClientSink(std::shared_ptr<CClientEvents> events, uint32_t tag) : m_events(std::move(events)), m_tag(tag) {}
  virtual ~CClientSink() = default;

  // Queues `event` as this sink's; E_OUTOFMEMORY when it could not be
  // queued (the event is lost; a following wait may run out).
  HRESULT Post(ClientEvent event) noexcept {
    event.tag = m_tag;
    try {
      m_events->Post(event);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  std::shared_ptr<CClientEvents> m_events;
  uint32_t m_tag;
};

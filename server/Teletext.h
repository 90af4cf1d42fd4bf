// CTeletext: the server's engine as a COM object, one per process, shared by
// every server object.
//
// It is the packet source's consumer (IWorldStandardTeletextNotify), owns the
// portable engine with its assembly and cache locks, and runs the
// notification thread that makes every page callback.  Free-threaded: its
// methods run on the packet source's thread and on client threads.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "NotificationThread.h"
#include "TeletextEngine.h"
#include "lumivbi.h"

class CTeletext final : public IWorldStandardTeletextNotify, private INotificationHandler {
 public:
  // The process's engine with a new reference for the caller, created (with
  // its notification thread) when there is none.  Creation and the last
  // release are serialised, so a dying engine is never revived.
  static HRESULT Acquire(CTeletext** engine);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IWorldStandardTeletextNotify: always S_OK.
  STDMETHODIMP TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept override;

  ttx::TeletextEngine& Engine() { return m_engine; }

 private:
  CTeletext();
  ~CTeletext();

  // INotificationHandler, on the notification thread.
  void HandleEvent(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) override;
  void DeliverPageEvent(ttx::EngineEvent event, uint32_t wParam);

  std::atomic<ULONG> m_refs{1};
  CNotificationThread m_notifications{*this};
  ttx::TeletextEngine m_engine;

  // Taken before the engine's locks by whoever touches the cache's page sink
  // lists and held by the notification thread while it calls page sinks.
  std::mutex m_pageSinkLock;
  std::vector<ttx::SinkRef> m_sinkScratch;  // notification thread only
};

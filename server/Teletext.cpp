// CTeletext: the shared engine object.
#include "Teletext.h"

#include <new>

#include "DiagLog.h"
#include "lumiserver.h"

namespace {

// The engine of this process; guarded by EngineLock().
CTeletext* g_engine = nullptr;

std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

// Takes a reference unless the count has already reached zero (the object
// is being destroyed and must not be revived).
bool AddRefIfAlive(std::atomic<ULONG>& refs) {
  ULONG count = refs.load();
  while (count != 0) {
    if (refs.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

ttx::EngineHooks MakeHooks() {
  ttx::EngineHooks hooks;
  hooks.log = [](const char* line) { QorLog("%s", line); };
  return hooks;
}

}  // namespace

CTeletext::CTeletext() : m_engine(m_notifications, MakeHooks()) {}

CTeletext::~CTeletext() { m_notifications.Stop(); }

HRESULT CTeletext::Acquire(CTeletext** engine) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  std::lock_guard<std::mutex> guard(EngineLock());
  if (g_engine && AddRefIfAlive(g_engine->m_refs)) {
    *engine = g_engine;
    return S_OK;
  }
  CTeletext* created = new (std::nothrow) CTeletext();
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->m_notifications.Start();
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  g_engine = created;
  *engine = created;
  return S_OK;
}

STDMETHODIMP CTeletext::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IWorldStandardTeletextNotify) return E_NOINTERFACE;
  *ppv = static_cast<IWorldStandardTeletextNotify*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CTeletext::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CTeletext::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) {
    {
      std::lock_guard<std::mutex> guard(EngineLock());
      if (g_engine == this) g_engine = nullptr;
    }
    delete this;
  }
  return count;
}

STDMETHODIMP CTeletext::TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept {
  // A source that claims rows but passes no frame delivers a status only.
  const int rows = pFrame ? Rows : (Rows > 0 ? 0 : Rows);
  m_engine.TeletextData(rows, pFrame, static_cast<uint32_t>(Status));
  return S_OK;
}

void CTeletext::HandleEvent(ttx::EngineEvent event, uint32_t wParam, int32_t /*lParam*/) {
  switch (event) {
    case ttx::EngineEvent::PageChanged:
    case ttx::EngineEvent::SubPageChanged:
    case ttx::EngineEvent::NumSubPagesChanged:
      DeliverPageEvent(event, wParam);
      break;
    default:
      // Header, service-data, special-page and station events have no
      // registrations to reach yet.
      break;
  }
}

void CTeletext::DeliverPageEvent(ttx::EngineEvent event, uint32_t wParam) {
  const ttx::PackedPageKey key = ttx::UnpackPageKey(wParam);
  std::lock_guard<std::mutex> guard(m_pageSinkLock);
  try {
    if (event == ttx::EngineEvent::SubPageChanged) {
      m_engine.CopySubPageSinks(key.station, key.magazine, key.page, key.subPage, m_sinkScratch);
    } else {
      m_engine.CopyPageSinks(key.station, key.magazine, key.page, m_sinkScratch);
    }
  } catch (const std::bad_alloc&) {
    return;  // the event is lost, as a failed post would be
  }
  // The references stay valid while the page sink lock is held: a sink
  // leaves the lists only through UnAdvisePage, which takes this lock.
  for (ttx::SinkRef ref : m_sinkScratch) {
    IPageAdvise* sink = static_cast<IPageAdvise*>(ref);
    switch (event) {
      case ttx::EngineEvent::PageChanged: sink->PageChanged(key.subPage); break;
      case ttx::EngineEvent::NumSubPagesChanged: sink->NumSubPagesChanged(); break;
      default: sink->SubPageChanged(); break;
    }
  }
}

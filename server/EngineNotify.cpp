// CEngineNotify: forwards the source's frames and the tuner's calls to the
// engine while it lives.
#include "EngineNotify.h"

#include "EngineThreadScope.h"
#include "Teletext.h"

void CEngineNotify::Detach() {
  AcquireSRWLockExclusive(&m_lock);
  m_engine = nullptr;
  ReleaseSRWLockExclusive(&m_lock);
}

STDMETHODIMP CEngineNotify::TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept {
  CEngineThreadScope sourceCall;  // a station sink MAY let go of the last server object (StationReload)
  AcquireSRWLockShared(&m_lock);
  if (m_engine) m_engine->TeletextData(Rows, pFrame, Status);
  ReleaseSRWLockShared(&m_lock);
  return S_OK;
}

CTeletext* CEngineNotify::EnterEngine() {
  AcquireSRWLockShared(&m_lock);
  CTeletext* engine = (m_engine && m_engine->AddRefIfAlive()) ? m_engine : nullptr;
  ReleaseSRWLockShared(&m_lock);
  return engine;
}

template <class Call>
HRESULT CEngineNotify::ForwardToEngine(Call call) {
  CEngineThreadScope tunerCall;  // a station sink MAY let go of the last server object
  CTeletext* engine = EnterEngine();
  if (!engine) return S_OK;
  const HRESULT hr = call(*engine);
  engine->Release();  // when the last, the end goes to a thread of its own
  return hr;
}

STDMETHODIMP CEngineNotify::StationListChanged() noexcept {
  return ForwardToEngine([](CTeletext& engine) { return engine.StationListChanged(); });
}

STDMETHODIMP CEngineNotify::QueryStationChange(LONG Reserved, short Station, BOOL* pfAllow) noexcept {
  if (pfAllow) *pfAllow = TRUE;  // what an engine that is gone answers
  return ForwardToEngine(
      [&](CTeletext& engine) { return engine.QueryStationChange(Reserved, Station, pfAllow); });
}

STDMETHODIMP CEngineNotify::StationChanging(LONG Reserved1, LONG Reserved2) noexcept {
  return ForwardToEngine([&](CTeletext& engine) { return engine.StationChanging(Reserved1, Reserved2); });
}

STDMETHODIMP CEngineNotify::StationChanged(LONG Reserved, short Station) noexcept {
  return ForwardToEngine([&](CTeletext& engine) { return engine.StationChanged(Reserved, Station); });
}

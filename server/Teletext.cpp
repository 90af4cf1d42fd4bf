// CTeletext: the shared engine object.
#include "Teletext.h"

#include <condition_variable>
#include <new>
#include <string>
#include <vector>

#include "CacheSaver.h"
#include "DiagLog.h"
#include "EngineThreadScope.h"
#include "TextConversion.h"

namespace {

// The engine of this process, and whether one is ending; guarded by
// EngineLock().  An ending engine is no longer g_engine, and EngineEnded()
// is signalled when it is gone.
CTeletext* g_engine = nullptr;
bool g_ending = false;

std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& EngineEnded() {
  static std::condition_variable ended;
  return ended;
}

}  // namespace

CTeletext::CTeletext()
    : m_engine(m_notifications, ttx::EngineHooks{[](const char* line) { QorLog("%s", line); },
                                                 [this] { m_registrations.StationReload(); }}) {}

CTeletext::~CTeletext() {
  // The searches first: they read the cache that the rest of the end saves
  // and frees, and their sinks hear Finished.
  m_searches.EndAll();
  if (ComPtr<IWorldStandardTeletext> source = Source()) source->Unadvise();
  m_notifications.Stop();
  StopCache();
  // Source and tuner are unadvised: nothing more reaches the engine through
  // the notify object, whoever still holds it.
  if (m_notify) {
    m_notify->Detach();
    m_notify->Release();
  }
  m_engine.SetFrameRecorder(nullptr);
  m_recorder.reset();  // closes the dump file
}

HRESULT CTeletext::Acquire(CTeletext** engine) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  std::unique_lock<std::mutex> lock(EngineLock());
  for (;;) {
    if (g_engine && g_engine->AddRefIfAlive()) {
      *engine = g_engine;
      return S_OK;
    }
    if (!g_engine && !g_ending) break;
    // The engine is ending (or its count has just reached zero): the next one
    // waits, so that the two never record into one dump file at once.  A
    // thread that the end waits for would wait for ever.
    if (CEngineThreadScope::Active()) return CO_E_SERVER_STOPPING;
    EngineEnded().wait(lock);
  }
  CTeletext* created = new (std::nothrow) CTeletext();
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->Initialize(ReadEngineSettings());
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  g_engine = created;
  *engine = created;
  return S_OK;
}

HRESULT CTeletext::Initialize(const EngineSettings& settings) {
  m_notify = new (std::nothrow) CEngineNotify(*this);
  if (!m_notify) return E_OUTOFMEMORY;
  m_engine.SetForceSerial(settings.forceSerial);
  m_engine.SetIgnoreUpdate(settings.ignoreUpdate);
  // A file that cannot be created leaves recording off, unreported.
  if (settings.RecordsDumpFile()) m_recorder = CDumpRecorder::Create(settings.dumpFile);
  if (m_recorder) m_engine.SetFrameRecorder(m_recorder.get());
  return m_notifications.Start();
}

ULONG CTeletext::Release() noexcept {
  const ULONG count = m_refs.Decrement();
  if (count == 0) End();
  return count;
}

void CTeletext::End() {
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    if (g_engine == this) g_engine = nullptr;
    g_ending = true;
  }
  if (!CEngineThreadScope::Active()) {
    Destroy(this);
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, EndThreadProc, this, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
    return;
  }
  // No thread to end it on, and ending it here would wait for this thread:
  // the engine is left alive, unreachable, rather than hang its caller; a
  // new engine may still be made.
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    g_ending = false;
  }
  EngineEnded().notify_all();
}

void CTeletext::Destroy(CTeletext* engine) {
  {
    CEngineThreadScope ending;  // a server object asked for from within the end fails
    delete engine;
  }
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    g_ending = false;
  }
  EngineEnded().notify_all();
}

DWORD WINAPI CTeletext::EndThreadProc(void* engine) {
  // The engine's module lock keeps this code loaded until the engine is
  // gone; the thread's own reference on the module keeps it until the
  // thread has left it.
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&EndThreadProc), &module);
  // The end calls the source and the tuner and releases sinks, any of which
  // MAY be a proxy.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Destroy(static_cast<CTeletext*>(engine));
  if (SUCCEEDED(init)) CoUninitialize();
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

HRESULT CTeletext::TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept {
  // A source that claims rows but passes no frame delivers a status only.
  const int rows = pFrame ? Rows : (Rows > 0 ? 0 : Rows);
  m_engine.TeletextData(rows, pFrame, static_cast<uint32_t>(Status));
  return S_OK;
}

// ---- Caching --------------------------------------------------------------------

HRESULT CTeletext::StartCache(IUnknown* source, IUnknown* tuner) {
  if (!source || !tuner) return E_POINTER;
  ComPtr<IWorldStandardTeletext> newSource;
  ComPtr<ITvTuner> newTuner;
  HRESULT hr = source->QueryInterface(IID_IWorldStandardTeletext, reinterpret_cast<void**>(newSource.Receive()));
  if (FAILED(hr)) return hr;
  hr = tuner->QueryInterface(IID_ITvTuner, reinterpret_cast<void**>(newTuner.Receive()));
  if (FAILED(hr)) return hr;

  if (Source() || Tuner()) StopCache();
  {
    std::lock_guard<std::mutex> guard(m_attachLock);
    m_source = newSource;
    m_tuner = newTuner;
  }
  DWORD cookie = 0;
  newTuner->Advise(static_cast<ITvTunerNotify*>(m_notify), &cookie);
  {
    std::lock_guard<std::mutex> guard(m_attachLock);
    m_tunerCookie = cookie;
  }
  RefreshStations();
  m_engine.ResetAssembly();
  newSource->Advise(static_cast<IWorldStandardTeletextNotify*>(m_notify));
  return S_OK;
}

void CTeletext::StopCache() {
  SaveCache(m_engine, m_stations);
  ComPtr<IWorldStandardTeletext> source;
  ComPtr<ITvTuner> tuner;
  DWORD cookie = 0;
  {
    std::lock_guard<std::mutex> guard(m_attachLock);
    source = m_source;
    tuner = m_tuner;
    cookie = m_tunerCookie;
    m_source.Release();
    m_tuner.Release();
  }
  if (source) source->Unadvise();
  if (tuner) tuner->Unadvise(cookie);
}

ComPtr<ITvTuner> CTeletext::Tuner() {
  std::lock_guard<std::mutex> guard(m_attachLock);
  return m_tuner;
}

ComPtr<IWorldStandardTeletext> CTeletext::Source() {
  std::lock_guard<std::mutex> guard(m_attachLock);
  return m_source;
}

// ---- Stations -------------------------------------------------------------------

bool CTeletext::RefreshStations() {
  const ComPtr<ITvTuner> tuner = Tuner();
  if (!tuner) return false;
  short count = 0;
  tuner->GetNumStations(&count);
  std::vector<std::string> names;
  for (short i = 0; i < count; ++i) {
    BSTR name = nullptr;
    tuner->GetStationName(i, &name);
    try {
      names.push_back(ttx::Narrow(name));
    } catch (const std::bad_alloc&) {
      SysFreeString(name);
      break;
    }
    SysFreeString(name);
  }
  m_stations.Replace(count, std::move(names));
  short current = -1;
  if (SUCCEEDED(tuner->GetStation(&current))) m_engine.SetCurrentStation(current);
  return true;
}

HRESULT CTeletext::StationListChanged() noexcept { return RefreshStations() ? S_FALSE : S_OK; }

HRESULT CTeletext::QueryStationChange(LONG, short Station, BOOL* pfAllow) noexcept {
  const bool allow = m_registrations.QueryStationChange(Station);
  if (pfAllow) *pfAllow = allow ? TRUE : FALSE;
  return S_OK;
}

HRESULT CTeletext::StationChanging(LONG, LONG) noexcept {
  if (ComPtr<IWorldStandardTeletext> source = Source()) source->Unadvise();
  return S_OK;
}

HRESULT CTeletext::StationChanged(LONG, short Station) noexcept {
  m_registrations.StationChanged(Station);
  m_engine.ChangeStation(Station);
  // A source still connected refuses the second Advise; that is tolerated.
  if (ComPtr<IWorldStandardTeletext> source = Source()) {
    source->Advise(static_cast<IWorldStandardTeletextNotify*>(m_notify));
  }
  return S_OK;
}

// ---- Notification thread --------------------------------------------------------

void CTeletext::HandleEvent(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) {
  CEngineThreadScope notificationThread;  // a sink MAY let go of the last server object
  if (event == ttx::EngineEvent::AsyncChannelChange) {
    if (ComPtr<ITvTuner> tuner = Tuner()) tuner->SetStation(ttx::UnpackRequestedStation(wParam));
    return;
  }
  m_registrations.Deliver(event, wParam, lParam);
}

// The OEM packet source (see WorldStandardTeletext.h).
//
// Implementation notes: after construction only the worker calls the
// library; Advise and Unadvise touch only the events, the thread and the
// notify reference.  The library stays loaded for the object's whole life,
// so no entry point outlives it.
#include "WorldStandardTeletext.h"

#include <new>

#include "DiagLog.h"

namespace {

constexpr char kUnit[] = "WorldStandardTeletext";
constexpr DWORD kPollMilliseconds = 1;

// GetProcAddress's result as the entry point's own type.
template <class Fn>
Fn Entry(HMODULE library, const char* name) noexcept {
  if (!library) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

HRESULT CWorldStandardTeletext::Create(IWorldStandardTeletext** ppSource) noexcept {
  if (!ppSource) return E_POINTER;
  *ppSource = new (std::nothrow) CWorldStandardTeletext();
  return *ppSource ? S_OK : E_OUTOFMEMORY;
}

CWorldStandardTeletext::CWorldStandardTeletext() noexcept
    : CFixedTuner(L"HARNWICK"),
      m_library(LoadLibraryW(L"QorTvCtl.dll")),
      m_getDriverVersion(Entry<QorVbiCallFn>(m_library, "VBIGetDriverVersion")),
      m_open(Entry<QorVbiCallFn>(m_library, "VBIOpen")),
      m_close(Entry<QorVbiCallFn>(m_library, "VBIClose")),
      m_startCapture(Entry<QorVbiCallFn>(m_library, "VBIStartCapture")),
      m_stopCapture(Entry<QorVbiCallFn>(m_library, "VBIStopCapture")),
      m_flushCapture(Entry<QorVbiCallFn>(m_library, "VBIFlushCapture")),
      m_getCaptureStatus(Entry<QorVbiCallFn>(m_library, "VBIGetCaptureStatus")),
      m_getDataPackets(Entry<QorVbiGetDataPacketsFn>(m_library, "VBIGetDataPackets")) {}

CWorldStandardTeletext::~CWorldStandardTeletext() {
  Unadvise();
  if (m_library) FreeLibrary(m_library);
  // The events close with the worker-source base.
}

STDMETHODIMP CWorldStandardTeletext::Advise(IWorldStandardTeletextNotify* pNotify) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    if (!EventsReady()) QOR_FAIL(block, E_FAIL);
    if (Notify() != nullptr) QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
    // A worker without a notify interface could deliver nothing; refuse it here.
    HoldNotify(QOR_STEP_PTR(block, pNotify));
    // S_OK also when the worker ended first: its own entry says why.
    StartWorker(block);
  });
}

STDMETHODIMP CWorldStandardTeletext::Unadvise() noexcept {
  StopWorker();
  ReleaseNotify();
  return S_OK;
}

bool CWorldStandardTeletext::LibraryUsable() const noexcept {
  return m_getDriverVersion && m_open && m_close && m_startCapture && m_stopCapture && m_getDataPackets;
}

HRESULT CWorldStandardTeletext::WorkerBody() noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    // The missing library or a missing entry point: calling through a null
    // entry would crash the proxy.
    if (!LibraryUsable()) {
      QorLog("%s: %s\n", kUnit,
             m_library ? "QorTvCtl.dll lacks an entry point (VBIGetDriverVersion, VBIOpen, VBIClose, "
                         "VBIStartCapture, VBIStopCapture or VBIGetDataPackets)"
                       : "QorTvCtl.dll cannot be loaded");
      QOR_FAIL(block, E_UNEXPECTED);
    }
    if (m_open() == kQorOpenFailed) {
      QorLog("%s: VBIOpen failed\n", kUnit);
      QOR_FAIL(block, E_UNEXPECTED);
    }
    SignalStarted();
    m_startCapture();
    IWorldStandardTeletextNotify* const notify = Notify();
    do {
      DWORD status = ST_OK;
      DWORD further = 0;
      DWORD count = m_getDataPackets(m_frame, kQorMaxPackets, &status, &further);
      // A library that claims more than the buffer holds delivers what fits.
      if (count > kQorMaxPackets) count = kQorMaxPackets;
      notify->TeletextData(static_cast<short>(count), m_frame, static_cast<WstStatus>(status));
    } while (!WaitForStop(kPollMilliseconds));
    m_stopCapture();
    m_close();
  });
}

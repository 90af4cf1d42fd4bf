// The Bt8x8 packet source (see Bt8x8WorldStandardTeletext.h).
//
// Implementation notes: after construction only the worker talks to the
// driver.  Advise and Unadvise touch only the events, the thread, the stream
// and the notify reference, and share no lock with the worker: Advise sets
// them up before the worker starts and reads nothing the worker writes
// until the worker has set the started event or ended; Unadvise joins the
// worker before it releases them.  The worker releases the notify interface
// itself, inside its apartment, because in the single-threaded case it is a
// proxy that belongs there.
#include "Bt8x8WorldStandardTeletext.h"

#include <new>

using namespace ttx::bt8x8;

namespace {

constexpr DWORD kPollMilliseconds = 100;

// Whether the calling thread lives in a single-threaded apartment, by trying
// to join the multithreaded one; a successful join is undone, so the thread
// stays as it was (also when it had no COM at all).
bool CallerInSingleThreadedApartment() noexcept {
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (joined == RPC_E_CHANGED_MODE) return true;
  if (SUCCEEDED(joined)) CoUninitialize();
  return false;
}

}  // namespace

HRESULT CBt8x8WorldStandardTeletext::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateOverDriver(Win32VbiDriverAccess(), outer, riid, ppv);
}

HRESULT CBt8x8WorldStandardTeletext::CreateOverDriver(IVbiDriverAccess& access, IUnknown* outer, REFIID riid,
                                                      void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && riid != IID_IUnknown) return E_NOINTERFACE;  // as the class factory answers
  auto* created = new (std::nothrow) CBt8x8WorldStandardTeletext(access, outer);
  if (!created) return E_OUTOFMEMORY;
  return created->QueryInner(riid, ppv);
}

CBt8x8WorldStandardTeletext::CBt8x8WorldStandardTeletext(IVbiDriverAccess& access, IUnknown* outer) noexcept
    : CAggregatableObject(outer), m_driver(access) {}

CBt8x8WorldStandardTeletext::~CBt8x8WorldStandardTeletext() {
  Unadvise();
  // The driver closes with m_driver, the events with the worker-source base.
}

STDMETHODIMP CBt8x8WorldStandardTeletext::Advise(IWorldStandardTeletextNotify* pNotify) noexcept {
  if (!EventsReady()) return E_FAIL;
  if (IsAdvised()) return VFW_E_ADVISE_ALREADY_SET;
  // A worker without a notify interface would call through null.
  if (!pNotify) return E_POINTER;
  if (CallerInSingleThreadedApartment()) {
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IWorldStandardTeletextNotify, pNotify,
                                                     m_pStream.Receive()))) {
      return E_FAIL;
    }
  } else {
    HoldNotify(pNotify);
  }
  return StartWorker() == WorkerStart::Started ? S_OK : E_FAIL;
}

STDMETHODIMP CBt8x8WorldStandardTeletext::Unadvise() noexcept {
  StopWorker(JoinWait::PumpInSta);
  ReleaseStream();
  ReleaseNotify();
  return S_OK;
}

bool CBt8x8WorldStandardTeletext::IsAdvised() const noexcept {
  return m_hThread != nullptr || Notify() != nullptr || m_pStream != nullptr;
}

void CBt8x8WorldStandardTeletext::ReleaseStream() noexcept {
  if (!m_pStream) return;
  // Marshalling left the stream at its start.
  CoReleaseMarshalData(m_pStream);
  m_pStream.Release();
}

HRESULT CBt8x8WorldStandardTeletext::WorkerBody() noexcept {
  if (m_driver.Open() == kResultFailed) return E_FAIL;
  if (m_pStream) {
    // The stream is consumed whatever the outcome.
    ComPtr<IWorldStandardTeletextNotify> unmarshalled;
    const HRESULT hr = CoGetInterfaceAndReleaseStream(m_pStream.Detach(), IID_IWorldStandardTeletextNotify,
                                                      reinterpret_cast<void**>(unmarshalled.Receive()));
    if (FAILED(hr)) return hr;
    HoldNotify(unmarshalled);
  }
  SignalStarted();
  m_driver.StartCapture();
  IWorldStandardTeletextNotify* const notify = Notify();
  do {
    uint32_t status = ST_OK;
    uint32_t extra = 0;  // the driver's; nothing here interprets it
    const uint32_t count = m_driver.ReadPackets(m_frame, status, extra);
    notify->TeletextData(static_cast<short>(count), m_frame, static_cast<WstStatus>(status));
  } while (!WaitForStop(kPollMilliseconds));
  m_driver.StopCapture();
  m_driver.Close();
  ReleaseNotify();
  return S_OK;
}

// CBt8x8WorldStandardTeletext: the packet source for Bt848/Bt878 capture
// cards whose Windows 9x VBI driver slices teletext itself (coclass
// VelmorBt8x8WorldStandardTeletext).  Offered to outside applications, which
// hand it to the server's StartCache; nothing in this system creates it.
//
// The driver is opened with the object (Bt8x8Driver.h) and stays open for
// its whole life.  Advise starts the worker, which sends open, takes the
// notify interface out of its stream when Advise marshalled it, sets the
// started event, starts capture and then every 100 ms wait reads up to 900
// packets and delivers them with the driver's status word, also when there
// are none (a failed read delivers no packets with ST_OK); after the stop it
// stops capture, closes and releases the notify interface.
//
// Notify marshalling: Advise asks the calling thread to join the
// multithreaded apartment.  Refused with RPC_E_CHANGED_MODE, the caller is in
// a single-threaded apartment: the interface travels to the worker in a
// marshalled stream and every delivery reaches the caller's thread through a
// proxy (that thread MUST pump messages).  Otherwise the join is undone and
// the worker calls the pointer directly.
//
// Results.  Advise: S_OK once the worker set its started event; E_FAIL when
// an event is missing, marshalling or thread creation fails, or the worker
// ended first (no driver, open answered kResultFailed, the stream could not
// be unmarshalled); VFW_E_ADVISE_ALREADY_SET while advised (a worker not yet
// joined, or a notify interface or stream held); E_POINTER for a null
// notify interface.  Unadvise: always S_OK; from a single-threaded apartment
// it dispatches incoming calls while it waits for the worker, so that a
// delivery in progress through the proxy can finish.  Nothing is written to
// the diagnostic log.
//
// Aggregatable (CAggregatableObject), free-threaded; holds a module lock
// while it exists.
#pragma once

#include <windows.h>

#include "AggregatableObject.h"
#include "Bt8x8Driver.h"
#include "ComPtr.h"
#include "VbiDriverAccess.h"
#include "WorkerSource.h"
#include "lumivbi.h"

class CBt8x8WorldStandardTeletext final : public CAggregatableObject<IWorldStandardTeletext>, private CWorkerSource {
 public:
  // Class-table create function over the Windows drivers: a new object,
  // aggregated in `outer` when it is set (then only for IID_IUnknown, which
  // gets the inner unknown), queried for `riid`.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);
  // The same over another access to the drivers (a test double), which MUST
  // outlive the object.  Not reachable through COM.
  static HRESULT CreateOverDriver(IVbiDriverAccess& access, IUnknown* outer, REFIID riid, void** ppv);

  // IWorldStandardTeletext
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override;
  STDMETHODIMP Unadvise() noexcept override;

 private:
  CBt8x8WorldStandardTeletext(IVbiDriverAccess& access, IUnknown* outer) noexcept;
  ~CBt8x8WorldStandardTeletext() override;

  HRESULT WorkerBody() noexcept override;
  bool IsAdvised() const noexcept;
  // Releases a stream the worker never took, with the reference its
  // marshalled data holds on the notify interface.
  void ReleaseStream() noexcept;

  CBt8x8Driver m_driver;
  // The notify interface marshalled by Advise in a single-threaded
  // apartment, until the worker takes it out; else none.
  ComPtr<IStream> m_pStream;
  BYTE m_frame[ttx::bt8x8::kMaxPackets][ttx::bt8x8::kPacketSize] = {};  // the worker's frame buffer
};

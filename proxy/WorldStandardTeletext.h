// CWorldStandardTeletext: the OEM packet source over the outside capture
// library QorTvCtl.dll, selected when "Video Device" is "Harnwick
// Proprietary".  One object serves the server as packet source and as tuner
// (one station, "HARNWICK").
//
// The library is loaded by name when the object is constructed and unloaded
// when it is destroyed.  Advise starts the worker, which opens the device
// (VBIOpen), starts capture, then every 1 ms wait fetches up to 900 packets
// (VBIGetDataPackets) and delivers them with the library's status word, also
// when there are none; after the stop it stops capture and closes the device.
// A library or entry point that is missing, or VBIOpen answering 3, ends the
// worker with a logged E_UNEXPECTED (after an entry saying which): Advise
// still returns S_OK and the server receives nothing.  A count above 900 from
// the library is cut to the 900 packets the buffer holds.  The notify interface is called directly on the worker.
//
// Results.  Advise: S_OK once the worker has started or ended; E_FAIL when an
// event is missing; VFW_E_ADVISE_ALREADY_SET while advised; E_POINTER for a
// null notify interface; the system error when the thread cannot be created.
// Unadvise: always S_OK.
//
// Reference counted, free-threaded; IUnknown, IWorldStandardTeletext and
// ITvTuner.
#pragma once

#include <windows.h>

#include "FixedTuner.h"
#include "MultiInterfaceObject.h"
#include "QorTvCtl.h"
#include "WorkerSource.h"
#include "lumivbi.h"

class CWorldStandardTeletext final : public CFixedTuner<CMultiInterfaceObject<IWorldStandardTeletext, ITvTuner>>,
                                     private CWorkerSource {
 public:
  // A new source at reference count 1 in *ppSource; QorTvCtl.dll is loaded
  // now (a missing library shows only when advised).
  static HRESULT Create(IWorldStandardTeletext** ppSource) noexcept;

  // IWorldStandardTeletext
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override;
  STDMETHODIMP Unadvise() noexcept override;

 private:
  CWorldStandardTeletext() noexcept;
  ~CWorldStandardTeletext() override;

  HRESULT WorkerBody() noexcept override;

  // Every entry point the worker calls was found (VBIGetDriverVersion
  // included, which it never calls but which marks the right library).
  bool LibraryUsable() const noexcept;

  HMODULE m_library = nullptr;  // QorTvCtl.dll, or none
  QorVbiCallFn m_getDriverVersion = nullptr;
  QorVbiCallFn m_open = nullptr;
  QorVbiCallFn m_close = nullptr;
  QorVbiCallFn m_startCapture = nullptr;
  QorVbiCallFn m_stopCapture = nullptr;
  QorVbiCallFn m_flushCapture = nullptr;
  QorVbiCallFn m_getCaptureStatus = nullptr;
  QorVbiGetDataPacketsFn m_getDataPackets = nullptr;
  BYTE m_frame[kQorMaxPackets][42] = {};  // the worker's frame buffer
};

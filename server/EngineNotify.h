// CEngineNotify: the notify object the engine hands to its packet source
// (IWorldStandardTeletextNotify) and its tuner (ITvTunerNotify).
//
// It is a separate, separately counted object so that the references a
// source or tuner holds on it do not keep the engine alive: the engine ends
// with the last server object even while caching runs, and its destruction
// unadvises the source and the tuner.  The engine detaches itself before it
// is deleted; from then on every call is answered without effect, so a
// source or tuner that still holds the object after Unadvise calls nothing
// that is gone.
//
// Frames (TeletextData) are forwarded under a shared lock that Detach takes
// exclusively, so a frame in progress finishes before the engine goes.
// Tuner calls take an engine reference for their duration instead.  Both
// can reach clients (station sinks) that let go of the last server object;
// the engine's end then runs on a thread of its own (EngineThreadScope.h),
// never inside the call that waits for it.
#pragma once

#include <windows.h>

#include "MultiInterfaceObject.h"
#include "TvTuner.h"
#include "lumivbi.h"

class CTeletext;

class CEngineNotify final : public CMultiInterfaceObject<IWorldStandardTeletextNotify, ITvTunerNotify> {
 public:
  // At reference count 1, owned by `engine` until it calls Detach.
  explicit CEngineNotify(CTeletext& engine) : m_engine(&engine) {}

  // Called by the engine's destructor once the source and the tuner are
  // unadvised; waits for a frame in progress.
  void Detach();

  // IWorldStandardTeletextNotify: always S_OK.
  STDMETHODIMP TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept override;

  // ITvTunerNotify: forwarded while the engine lives; S_OK (allowing a
  // station change) once it is gone.
  STDMETHODIMP StationListChanged() noexcept override;
  STDMETHODIMP QueryStationChange(LONG Reserved, short Station, BOOL* pfAllow) noexcept override;
  STDMETHODIMP StationChanging(LONG Reserved1, LONG Reserved2) noexcept override;
  STDMETHODIMP StationChanged(LONG Reserved, short Station) noexcept override;

 private:
  ~CEngineNotify() override = default;

  // The engine with a reference for the caller, or null when it is gone or
  // going.
  CTeletext* EnterEngine();
  // `call(engine)` under a reference of its own; S_OK when the engine is
  // gone.
  template <class Call>
  HRESULT ForwardToEngine(Call call);

  SRWLOCK m_lock = SRWLOCK_INIT;  // shared: a call in progress; exclusive: Detach
  CTeletext* m_engine;            // null once detached
};

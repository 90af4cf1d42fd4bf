// CBaseFilter: the IBaseFilter plumbing a DirectShow filter shares (state,
// reference clock, graph membership, pin enumeration and lookup), so that a
// filter supplies only its pins and its own interfaces.
//
// A derived filter:
//   - passes its CLSID and the aggregating outer object (or null) up;
//   - implements GetPinCount and GetPin (pins live as long as the filter);
//   - MAY override StartStreaming and StopStreaming, called under the filter
//     lock when it leaves and when it enters Stopped (a source starts and
//     ends its streaming thread there);
//   - offers an interface of its own through CBaseFilterWith (below), or
//     overrides NonDelegatingQueryInterface to answer its own interfaces and
//     hands everything else to this one;
//   - creates itself through its inner unknown (CAggregatableObject), which
//     owns the reference count and holds a module lock.  The IUnknown
//     methods of IBaseFilter (and of any interface the derived filter adds)
//     go to the controlling unknown: the outer object when aggregated, the
//     inner unknown otherwise.
//
// Stopped, Paused and Running change under the filter lock, a recursive lock
// that the pins share for their connection state.  The filter keeps no graph
// reference (the graph holds the filter; JoinFilterGraph's pointer is only
// remembered) and sends no events; Run from Stopped goes straight to
// Running (through StartStreaming).  Free-threaded: every method MAY be
// called on any thread.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <mutex>

#include "AggregatableObject.h"
#include "ComPtr.h"

class CBasePin;

class CBaseFilter : public CAggregatableObject<IBaseFilter> {
 public:
  // IPersist
  STDMETHODIMP GetClassID(CLSID* pClsID) noexcept override;

  // IMediaFilter: state changes under the filter lock.  Pause and Run from
  // Stopped fail, leaving the filter stopped, when StartStreaming fails.
  // GetState never waits (the filter has no intermediate states) and
  // returns S_OK.  Run's start time is not kept: no filter here stamps its
  // samples with stream time.
  STDMETHODIMP Stop() noexcept override;
  STDMETHODIMP Pause() noexcept override;
  STDMETHODIMP Run(REFERENCE_TIME tStart) noexcept override;
  STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) noexcept override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) noexcept override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) noexcept override;

  // IBaseFilter.  FindPin looks pins up by their id (CBasePin::Id);
  // VFW_E_NOT_FOUND (and a null pin) for an unknown id.  QueryVendorInfo:
  // E_NOTIMPL, no vendor information.
  STDMETHODIMP EnumPins(IEnumPins** ppEnum) noexcept override;
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) noexcept override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) noexcept override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) noexcept override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) noexcept override;

  // The filter lock: the state lock, shared by the pins.
  std::recursive_mutex& FilterLock() noexcept { return m_lock; }
  // The current state, read under the filter lock.
  FILTER_STATE CurrentState() noexcept;

 protected:
  CBaseFilter(REFCLSID clsid, IUnknown* outer) noexcept;
  ~CBaseFilter() override = default;

  // Answers IUnknown (the inner unknown), IPersist, IMediaFilter and
  // IBaseFilter, with a reference; E_NOINTERFACE (and null) otherwise.
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) noexcept override;

  virtual int GetPinCount() noexcept = 0;
  // Pin `index` (0 to count - 1), not counted; null for any other index.
  virtual CBasePin* GetPin(int index) noexcept = 0;

  // Under the filter lock, as the filter leaves Stopped (Pause or Run);
  // a failure is returned and the filter stays stopped.
  virtual HRESULT StartStreaming() noexcept { return S_OK; }
  // Under the filter lock, as the filter enters Stopped from Paused or
  // Running.
  virtual void StopStreaming() noexcept {}

 private:
  const CLSID m_clsid;

  // Moves to `state` (Paused or Running), through StartStreaming when the
  // filter is stopped; with the lock held.
  HRESULT MoveTo(FILTER_STATE state) noexcept;

  std::recursive_mutex m_lock;  // the filter lock; guards everything below
  FILTER_STATE m_state = State_Stopped;
  ComPtr<IReferenceClock> m_clock;
  IFilterGraph* m_graph = nullptr;     // not counted: the graph holds the filter
  WCHAR m_name[MAX_FILTER_NAME] = {};  // given by JoinFilterGraph
};

// CBaseFilterWith<TInterface>: a filter that offers one interface of its own
// beside the filter interfaces.  TInterface's IUnknown methods go to the
// controlling unknown like IBaseFilter's, and the inner unknown answers
// TInterface before CBaseFilter's interfaces.
template <class TInterface>
class CBaseFilterWith : public CBaseFilter, public TInterface {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override { return CBaseFilter::QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return CBaseFilter::AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return CBaseFilter::Release(); }

 protected:
  using CBaseFilter::CBaseFilter;
  ~CBaseFilterWith() override = default;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) noexcept override {
    if (riid != __uuidof(TInterface)) return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    *ppv = static_cast<TInterface*>(this);
    AddRef();
    return S_OK;
  }
};

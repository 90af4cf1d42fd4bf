// CBaseInputPin: an input pin that takes media samples through
// IMemInputPin, on CBasePin.
//
// It accepts connections from output pins (ReceiveConnection) while its
// filter is stopped, with the type the derived pin's CheckMediaType and
// SetMediaType accept.  Samples come in the upstream allocator's buffers:
// GetAllocator offers quartz's standard memory allocator
// (CLSID_MemoryAllocator) when upstream has none of its own, and
// NotifyAllocator records the one agreed.  The pin states no allocator
// requirements.
//
// A derived pin implements Receive and ReceiveCanBlock (ReceiveMultiple
// passes each sample to Receive, stopping at the first answer that is not
// S_OK).  This base keeps no streaming state: BeginFlush, EndFlush,
// EndOfStream and NewSegment only answer S_OK, and a pin whose Receive must
// refuse samples while flushing or stopped overrides them.  It sends no
// EC_COMPLETE either.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  // IUnknown: IPin and IMemInputPin; counts go to the filter.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return CBasePin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return CBasePin::Release(); }

  // IPin, the input side.  Connect: E_UNEXPECTED (output pins connect).
  // ReceiveConnection: E_POINTER, VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED,
  // VFW_E_INVALID_DIRECTION (the connector is not an output pin),
  // VFW_E_TYPE_NOT_ACCEPTED, or the failure of SetMediaType.
  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP EndOfStream() noexcept override;
  STDMETHODIMP BeginFlush() noexcept override;
  STDMETHODIMP EndFlush() noexcept override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) noexcept override;

  // IMemInputPin (Receive and ReceiveCanBlock are the derived pin's).
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) noexcept override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) noexcept override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) noexcept override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) noexcept override;

 protected:
  CBaseInputPin(CBaseFilter* filter, std::recursive_mutex& lock, const WCHAR* name) noexcept
      : CBasePin(filter, lock, name, PINDIR_INPUT) {}

  // Forgets the allocator.
  void BreakConnect() noexcept override;

 private:
  ComPtr<IMemAllocator> m_allocator;  // offered or agreed; guarded by m_lock
};

// CBaseOutputPin: an output pin that delivers media samples to an input
// pin's IMemInputPin, on CBasePin.
//
// Connect makes the connection while the filter is stopped: it proposes the
// pin's own types (GetMediaType, in order) that CheckMediaType accepts and
// that fit the type the caller gave, if any (each of its major type, subtype
// and format type GUID_NULL or the same, and its format block, when it has
// one, the same bytes), until the receiving pin's ReceiveConnection takes
// one.  A type the pin does not offer is never proposed.  Then it decides the
// allocator: the input pin's own (IMemInputPin::GetAllocator), else a new
// quartz memory allocator (CLSID_MemoryAllocator), whichever the input pin
// accepts in NotifyAllocator once set to the properties DecideBufferSize
// asks for.  When that fails, the receiving pin is disconnected again.
//
// The connection is made under the pin's lock (the filter lock): calls the
// receiving pin makes back on this thread re-enter it.  The allocator and
// the input pin's transport stay for the derived pin's streaming
// (m_allocator, m_input) until the pin disconnects, which decommits the
// allocator.  Stream control travels downstream only: ReceiveConnection,
// EndOfStream, BeginFlush, EndFlush and NewSegment answer E_UNEXPECTED.
//
// A derived pin implements CheckMediaType, GetMediaType and
// DecideBufferSize, and delivers samples itself.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "BasePin.h"

class CBaseOutputPin : public CBasePin {
 public:
  // IPin, the output side.  Connect: E_POINTER, VFW_E_ALREADY_CONNECTED,
  // VFW_E_NOT_STOPPED, VFW_E_TYPE_NOT_ACCEPTED (no type of the pin fits
  // `pmt`), the receiving pin's refusal of the last type proposed, or the
  // failure of the allocator decision.
  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP EndOfStream() noexcept override;
  STDMETHODIMP BeginFlush() noexcept override;
  STDMETHODIMP EndFlush() noexcept override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) noexcept override;

 protected:
  CBaseOutputPin(CBaseFilter* filter, std::recursive_mutex& lock, const WCHAR* name, const WCHAR* id = nullptr) noexcept
      : CBasePin(filter, lock, name, PINDIR_OUTPUT, id) {}

  // The allocator properties the pin needs, into `props`, which holds the
  // input pin's requirements (zero where it states none) and MAY be raised
  // or replaced.  A cbAlign below 1 is taken as 1.
  virtual void DecideBufferSize(ALLOCATOR_PROPERTIES* props) noexcept = 0;

  // Decommits and forgets the allocator, forgets the transport.
  void BreakConnect() noexcept override;

  // While connected, guarded by m_lock: the connection's allocator (set up,
  // not committed) and the receiving pin's transport.
  ComPtr<IMemAllocator> m_allocator;
  ComPtr<IMemInputPin> m_input;

 private:
  // Proposes `type` to `receivePin` and completes the connection.
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& type) noexcept;
  // Sets m_input and m_allocator up for the connection to `receivePin`.
  HRESULT DecideAllocator(IPin* receivePin) noexcept;
  // Sets `allocator` to the properties wanted and offers it to m_input.
  HRESULT OfferAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES wanted) noexcept;
};

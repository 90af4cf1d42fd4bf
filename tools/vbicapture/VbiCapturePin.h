// The capture filter's only pin: an output pin with id "2" (the VBI pin of a
// WDM capture device; its name is "VBI") that offers exactly the raw VBI type
// of VbiMediaType.h and streams the device's fields to the input pin it is
// connected to.
//
// Connection: Connect proposes the pin's type (a partial type given by the
// caller must fit it) to the receiving pin, then decides the allocator: the
// input pin's own (GetAllocator), else a new quartz memory allocator,
// whichever the input pin accepts in NotifyAllocator, sized for a whole field
// per buffer.  Connect and Disconnect need the filter stopped.
//
// Lifetime and locking: the pin is a member of its filter and forwards
// AddRef and Release to it.  Its state is guarded by the filter's lock;
// StartStreaming and StopStreaming are called with that lock held, and the
// streaming thread never takes it.
#pragma once

#include <dshow.h>

#include <memory>
#include <string>

#include "ComPtr.h"
#include "VbiCaptureStream.h"

class CVbiCaptureFilter;

class CVbiCapturePin final : public IPin {
 public:
  explicit CVbiCapturePin(CVbiCaptureFilter& filter) : m_filter(filter) {}
  ~CVbiCapturePin();
  CVbiCapturePin(const CVbiCapturePin&) = delete;
  CVbiCapturePin& operator=(const CVbiCapturePin&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP Disconnect() noexcept override;
  STDMETHODIMP ConnectedTo(IPin** pPin) noexcept override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) noexcept override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) noexcept override;
  STDMETHODIMP QueryId(LPWSTR* Id) noexcept override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) noexcept override;
  STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) noexcept override;
  STDMETHODIMP EndOfStream() noexcept override;
  STDMETHODIMP BeginFlush() noexcept override;
  STDMETHODIMP EndFlush() noexcept override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) noexcept override;

  // With the filter's lock held: starts streaming the source of device
  // `device` when the pin is connected (S_OK without doing anything when it
  // is not).  Fails only when memory, the allocator or the thread fails.
  HRESULT StartStreaming(const std::wstring& device) noexcept;
  // With the filter's lock held: ends streaming, if any, and waits for it.
  void StopStreaming() noexcept;

 private:
  // The allocator that `input` accepts, set up for whole fields.
  static HRESULT DecideAllocator(IMemInputPin* input, ComPtr<IMemAllocator>& allocator) noexcept;
  void ClearConnection() noexcept;

  CVbiCaptureFilter& m_filter;
  ComPtr<IPin> m_peer;                    // the connected input pin, or none
  ComPtr<IMemInputPin> m_input;           // its transport
  ComPtr<IMemAllocator> m_allocator;      // the connection's allocator
  AM_MEDIA_TYPE m_mediaType{};            // the connection's type while connected
  std::unique_ptr<CVbiCaptureStream> m_stream;  // while streaming
};

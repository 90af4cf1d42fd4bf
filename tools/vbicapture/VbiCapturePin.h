// The capture filter's only pin: an output pin with id "2" (the VBI pin of a
// WDM capture device; its name is "VBI") that offers exactly the raw VBI type
// of VbiMediaType.h and streams the device's fields to the input pin it is
// connected to.
//
// Connection (CBaseOutputPin): a partial type given to Connect must fit the
// pin's one type; the allocator's buffers hold a whole field each.  Connect
// and Disconnect need the filter stopped.
//
// Locking: the pin's state is guarded by the filter lock; StartStreaming and
// StopStreaming are called with that lock held (from the filter's streaming
// hooks), and the streaming thread never takes it.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <memory>
#include <mutex>
#include <string>

#include "BaseOutputPin.h"
#include "VbiCaptureStream.h"

class CVbiCapturePin final : public CBaseOutputPin {
 public:
  CVbiCapturePin(CBaseFilter* filter, std::recursive_mutex& filterLock) noexcept;

  // S_OK for the pin's type (IsVbiMediaType), S_FALSE for any other.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept override;

  // With the filter's lock held: starts streaming the source of device
  // `device` when the pin is connected (S_OK without doing anything when it
  // is not).  Fails only when memory, the allocator or the thread fails.
  HRESULT StartStreaming(const std::wstring& device) noexcept;
  // With the filter's lock held: ends streaming, if any, and waits for it.
  void StopStreaming() noexcept;

 protected:
  HRESULT GetMediaType(int position, CMediaType* type) noexcept override;
  // At least kBufferCount buffers of a whole field.
  void DecideBufferSize(ALLOCATOR_PROPERTIES* props) noexcept override;

 private:
  std::unique_ptr<CVbiCaptureStream> m_stream;  // while streaming
};

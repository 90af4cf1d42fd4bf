// The capture pin (see VbiCapturePin.h).
#include "VbiCapturePin.h"

#include <algorithm>
#include <new>

#include "VbiCaptureSettings.h"
#include "VbiFieldSource.h"
#include "VbiMediaType.h"

namespace {

constexpr wchar_t kPinName[] = L"VBI";
constexpr long kBufferCount = 4;  // fields the consumer may hold on to before the stream waits

}  // namespace

CVbiCapturePin::CVbiCapturePin(CBaseFilter* filter, std::recursive_mutex& filterLock) noexcept
    : CBaseOutputPin(filter, filterLock, kPinName, kVbiCapturePinId) {}

HRESULT CVbiCapturePin::CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  return IsVbiMediaType(*pmt) ? S_OK : S_FALSE;
}

HRESULT CVbiCapturePin::GetMediaType(int position, CMediaType* type) noexcept {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  return GetVbiMediaType(type);
}

// Each max keeps any larger count or size already in props: asked for 2 buffers of 0 bytes, the
// pin gets kBufferCount buffers of one whole field each.
void CVbiCapturePin::DecideBufferSize(ALLOCATOR_PROPERTIES* props) noexcept {
  props->cBuffers = std::max(props->cBuffers, kBufferCount);
  props->cbBuffer = std::max(props->cbBuffer, static_cast<long>(ttx::tools::kVbiFieldSize));
}

HRESULT CVbiCapturePin::StartStreaming(const std::wstring& device) noexcept {
  // An unconnected pin has no allocator or input pin to feed, so nothing starts and m_stream stays
  // empty.
  if (!m_connected) return S_OK;
  auto source = std::unique_ptr<CVbiCaptureSource>(new (std::nothrow) CVbiCaptureSource());
  if (!source) return E_OUTOFMEMORY;
  // Open fails only for lack of memory; an unusable source file still opens, as black lines.
  HRESULT hr = source->Open(device);
  if (FAILED(hr)) return hr;
  // The stream takes over the source and is handed the connection's allocator and input pin.
  m_stream.reset(new (std::nothrow) CVbiCaptureStream(std::move(source), m_allocator, m_input));
  if (!m_stream) return E_OUTOFMEMORY;
  hr = m_stream->Start();
  // Dropping the stream runs its destructor's Stop, which undoes whatever part of Start succeeded.
  if (FAILED(hr)) m_stream.reset();
  return hr;
}

// Destroying the stream decommits the allocator and joins its thread; with no stream this does
// nothing.
void CVbiCapturePin::StopStreaming() noexcept { m_stream.reset(); }

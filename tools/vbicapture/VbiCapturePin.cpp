// The capture pin (see VbiCapturePin.h).
#include "VbiCapturePin.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "EnumMediaTypes.h"
#include "VbiCaptureFilter.h"
#include "VbiCaptureSettings.h"
#include "VbiFieldSource.h"
#include "VbiMediaType.h"

namespace {

constexpr wchar_t kPinName[] = L"VBI";
constexpr long kBufferCount = 4;  // fields the consumer may hold on to before the stream waits

// Sets `allocator` up for `wanted` and offers it to `input`.
HRESULT OfferAllocator(IMemInputPin* input, IMemAllocator* allocator, ALLOCATOR_PROPERTIES wanted) {
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  return input->NotifyAllocator(allocator, FALSE);
}

}  // namespace

CVbiCapturePin::~CVbiCapturePin() {
  m_stream.reset();
  ClearConnection();
}

STDMETHODIMP CVbiCapturePin::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IPin) return E_NOINTERFACE;
  *ppv = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVbiCapturePin::AddRef() noexcept { return m_filter.AddRef(); }
STDMETHODIMP_(ULONG) CVbiCapturePin::Release() noexcept { return m_filter.Release(); }

STDMETHODIMP CVbiCapturePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pReceivePin) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_filter.Lock());
  if (m_peer) return VFW_E_ALREADY_CONNECTED;
  if (m_filter.StateLocked() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (pmt && !FitsPartialType(*pmt)) return VFW_E_TYPE_NOT_ACCEPTED;
  AM_MEDIA_TYPE mediaType;
  HRESULT hr = MakeVbiMediaType(mediaType);
  if (FAILED(hr)) return hr;
  hr = pReceivePin->ReceiveConnection(this, &mediaType);
  if (FAILED(hr)) {
    FreeMediaTypeFields(mediaType);
    return hr;
  }
  ComPtr<IMemInputPin> input;
  ComPtr<IMemAllocator> allocator;
  hr = pReceivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(input.Receive()));
  if (SUCCEEDED(hr)) hr = DecideAllocator(input, allocator);
  if (FAILED(hr)) {
    pReceivePin->Disconnect();
    FreeMediaTypeFields(mediaType);
    return hr;
  }
  m_peer = pReceivePin;
  m_input = input;
  m_allocator = allocator;
  m_mediaType = mediaType;
  return S_OK;
}

HRESULT CVbiCapturePin::DecideAllocator(IMemInputPin* input, ComPtr<IMemAllocator>& allocator) noexcept {
  ALLOCATOR_PROPERTIES wanted{};
  input->GetAllocatorRequirements(&wanted);  // most pins have none (E_NOTIMPL)
  wanted.cBuffers = std::max(wanted.cBuffers, kBufferCount);
  wanted.cbBuffer = std::max(wanted.cbBuffer, static_cast<long>(ttx::tools::kVbiFieldSize));
  wanted.cbAlign = std::max(wanted.cbAlign, 1L);
  if (SUCCEEDED(input->GetAllocator(allocator.Receive())) && SUCCEEDED(OfferAllocator(input, allocator, wanted))) {
    return S_OK;
  }
  HRESULT hr = allocator.CreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = OfferAllocator(input, allocator, wanted);
  if (FAILED(hr)) allocator.Release();
  return hr;
}

STDMETHODIMP CVbiCapturePin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) noexcept {
  return E_UNEXPECTED;  // an output pin is never connected to
}

STDMETHODIMP CVbiCapturePin::Disconnect() noexcept {
  std::lock_guard<std::mutex> guard(m_filter.Lock());
  if (m_filter.StateLocked() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!m_peer) return S_FALSE;
  ClearConnection();
  return S_OK;
}

void CVbiCapturePin::ClearConnection() noexcept {
  if (m_allocator) m_allocator->Decommit();
  m_allocator.Release();
  m_input.Release();
  m_peer.Release();
  FreeMediaTypeFields(m_mediaType);
  m_mediaType = AM_MEDIA_TYPE{};
}

STDMETHODIMP CVbiCapturePin::ConnectedTo(IPin** pPin) noexcept {
  if (!pPin) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_filter.Lock());
  *pPin = m_peer;
  if (!*pPin) return VFW_E_NOT_CONNECTED;
  (*pPin)->AddRef();
  return S_OK;
}

STDMETHODIMP CVbiCapturePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_filter.Lock());
  if (!m_peer) {
    std::memset(pmt, 0, sizeof *pmt);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaTypeFields(*pmt, m_mediaType);
}

STDMETHODIMP CVbiCapturePin::QueryPinInfo(PIN_INFO* pInfo) noexcept {
  if (!pInfo) return E_POINTER;
  pInfo->pFilter = &m_filter;
  pInfo->pFilter->AddRef();
  pInfo->dir = PINDIR_OUTPUT;
  static_assert(sizeof kPinName <= sizeof pInfo->achName);
  std::memcpy(pInfo->achName, kPinName, sizeof kPinName);
  return S_OK;
}

STDMETHODIMP CVbiCapturePin::QueryDirection(PIN_DIRECTION* pPinDir) noexcept {
  if (!pPinDir) return E_POINTER;
  *pPinDir = PINDIR_OUTPUT;
  return S_OK;
}

STDMETHODIMP CVbiCapturePin::QueryId(LPWSTR* Id) noexcept {
  if (!Id) return E_POINTER;
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVbiCapturePinId));
  if (!*Id) return E_OUTOFMEMORY;
  std::memcpy(*Id, kVbiCapturePinId, sizeof kVbiCapturePinId);
  return S_OK;
}

STDMETHODIMP CVbiCapturePin::QueryAccept(const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  return IsVbiMediaType(*pmt) ? S_OK : S_FALSE;
}

STDMETHODIMP CVbiCapturePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) noexcept {
  return CEnumMediaTypes::Create(this, MakeVbiMediaType, 0, ppEnum);
}

STDMETHODIMP CVbiCapturePin::QueryInternalConnections(IPin**, ULONG*) noexcept { return E_NOTIMPL; }

// Stream control travels downstream only; an output pin takes none.
STDMETHODIMP CVbiCapturePin::EndOfStream() noexcept { return E_UNEXPECTED; }
STDMETHODIMP CVbiCapturePin::BeginFlush() noexcept { return E_UNEXPECTED; }
STDMETHODIMP CVbiCapturePin::EndFlush() noexcept { return E_UNEXPECTED; }
STDMETHODIMP CVbiCapturePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) noexcept { return E_UNEXPECTED; }

HRESULT CVbiCapturePin::StartStreaming(const std::wstring& device) noexcept {
  if (!m_peer) return S_OK;
  auto source = std::unique_ptr<CVbiCaptureSource>(new (std::nothrow) CVbiCaptureSource());
  if (!source) return E_OUTOFMEMORY;
  HRESULT hr = source->Open(device);
  if (FAILED(hr)) return hr;
  m_stream.reset(new (std::nothrow) CVbiCaptureStream(std::move(source), m_allocator, m_input));
  if (!m_stream) return E_OUTOFMEMORY;
  hr = m_stream->Start();
  if (FAILED(hr)) m_stream.reset();
  return hr;
}

void CVbiCapturePin::StopStreaming() noexcept { m_stream.reset(); }

// The base pin (see BasePin.h).
#include "BasePin.h"

#include <cstring>
#include <new>
#include <vector>

#include "BaseFilter.h"
#include "Enumerators.h"

CBasePin::CBasePin(CBaseFilter* filter, std::recursive_mutex& lock, const WCHAR* name, PIN_DIRECTION direction,
                   const WCHAR* id) noexcept
    : m_pFilter(filter), m_lock(lock), m_direction(direction) {
  // lstrcpynW truncates names to MAX_PIN_NAME - 1 characters; without an id, the name also serves
  // as the id.
  lstrcpynW(m_name, name, MAX_PIN_NAME);
  lstrcpynW(m_id, id ? id : name, MAX_PIN_NAME);
}

STDMETHODIMP CBasePin::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IPin) return E_NOINTERFACE;
  *ppv = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}

// Pins keep no count of their own, so every reference to a pin keeps the filter, and with it the
// pin, alive.
STDMETHODIMP_(ULONG) CBasePin::AddRef() noexcept { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::Release() noexcept { return m_pFilter->Release(); }

HRESULT CBasePin::SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  // Replaces the stored type under the lock and returns m_mt.Set's result.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_mt.Set(*pmt);
}

// By default there are no preferred types, so EnumMediaTypes gives an empty list and an output
// pin's Connect proposes nothing.
HRESULT CBasePin::GetMediaType(int /*position*/, CMediaType* /*type*/) noexcept { return VFW_S_NO_MORE_ITEMS; }

STDMETHODIMP CBasePin::Disconnect() noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A paused or running filter keeps its connections, and a stopped pin that is not connected
  // answers S_FALSE.
  if (m_pFilter->CurrentState() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!m_connected) return S_FALSE;
  // BreakConnect runs while m_connected is still set and before the type is cleared.
  BreakConnect();
  m_connected.Release();
  m_mt.Clear();
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) noexcept {
  if (!pPin) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  *pPin = m_connected.Get();
  if (!*pPin) return VFW_E_NOT_CONNECTED;
  (*pPin)->AddRef();
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_connected) {
    // The caller's structure is zeroed, so it holds no format block to free.
    std::memset(pmt, 0, sizeof *pmt);
    return VFW_E_NOT_CONNECTED;
  }
  return m_mt.CopyTo(pmt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) noexcept {
  if (!pInfo) return E_POINTER;
  // No lock is taken here: the filter, direction and name are set at construction. The caller gets
  // a counted filter pointer to release.
  pInfo->pFilter = m_pFilter;
  m_pFilter->AddRef();
  pInfo->dir = m_direction;
  lstrcpynW(pInfo->achName, m_name, MAX_PIN_NAME);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) noexcept {
  if (!pPinDir) return E_POINTER;
  *pPinDir = m_direction;
  return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) noexcept {
  if (!Id) return E_POINTER;
  const size_t bytes = (static_cast<size_t>(lstrlenW(m_id)) + 1) * sizeof(WCHAR);
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*Id) return E_OUTOFMEMORY;
  std::memcpy(*Id, m_id, bytes);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  // Any answer other than S_OK, failures included, becomes S_FALSE.
  return CheckMediaType(pmt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) noexcept {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  std::vector<CMediaType> types;
  try {
    // Types are copied out until GetMediaType returns a success other than S_OK; a failure returns
    // without making an enumerator.
    for (int position = 0;; ++position) {
      CMediaType type;
      const HRESULT hr = GetMediaType(position, &type);
      if (FAILED(hr)) return hr;
      if (hr != S_OK) break;
      types.push_back(std::move(type));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return CreateMediaTypeEnumerator(std::move(types), ppEnum);
}

// No internal connections are reported.
STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) noexcept { return E_NOTIMPL; }

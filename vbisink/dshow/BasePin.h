// CBasePin: what every DirectShow pin of our filters shares: its name and
// direction, the connection (the peer pin and the connection media type),
// and the IPin queries about them.  The connecting half of IPin differs
// between input and output pins and is left to CBaseInputPin and
// CBaseOutputPin.
//
// A pin is a member of its filter: its AddRef and Release go to the filter
// (so a pin reference keeps the filter, and an aggregating outer object,
// alive), while QueryInterface answers for the pin's own identity.  The
// connection state is guarded by the lock given at construction, normally
// the filter lock.  The pin id (QueryId, FindPin) is the pin's name unless
// the pin is given one of its own (a capture device's pins have numbers).
//
// Hooks for a derived pin:
//   CheckMediaType  S_OK when the pin accepts the type (QueryAccept, and
//                   before a connection is made); any other result refuses.
//   SetMediaType    the type of a connection being made, after CheckMediaType
//                   accepted it; the default keeps a copy as the connection
//                   media type.  Anything but S_OK refuses the connection.
//   GetMediaType    the pin's types by position (EnumMediaTypes, and what
//                   an output pin proposes); the default has none.
//   BreakConnect    undoes what a connection set up, under the lock, when
//                   the pin disconnects; the default does nothing.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <mutex>

#include "ComPtr.h"
#include "MediaType.h"

class CBaseFilter;

class CBasePin : public IPin {
 public:
  CBasePin(const CBasePin&) = delete;
  CBasePin& operator=(const CBasePin&) = delete;

  // IUnknown: IUnknown and IPin; counts go to the filter.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IPin, the part every pin shares.  Disconnect: VFW_E_NOT_STOPPED while
  // the filter runs or is paused, S_FALSE when not connected.
  // ConnectedTo and ConnectionMediaType: VFW_E_NOT_CONNECTED (null pin,
  // zeroed type) when not connected.  QueryAccept: S_OK or S_FALSE.
  // QueryInternalConnections: E_NOTIMPL (every input feeds every output).
  STDMETHODIMP Disconnect() noexcept override;
  STDMETHODIMP ConnectedTo(IPin** pPin) noexcept override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) noexcept override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) noexcept override;
  STDMETHODIMP QueryId(LPWSTR* Id) noexcept override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) noexcept override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) noexcept override;
  STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) noexcept override;

  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept;

  const WCHAR* Id() const noexcept { return m_id; }

 protected:
  // `name` and `id` are cut to MAX_PIN_NAME - 1 characters; a null `id`
  // makes the name the id.
  CBasePin(CBaseFilter* filter, std::recursive_mutex& lock, const WCHAR* name, PIN_DIRECTION direction,
           const WCHAR* id = nullptr) noexcept;
  virtual ~CBasePin() = default;

  virtual HRESULT GetMediaType(int position, CMediaType* type) noexcept;
  virtual void BreakConnect() noexcept {}

  CBaseFilter* const m_pFilter;  // the owning filter (not counted)
  std::recursive_mutex& m_lock;  // guards the connection
  ComPtr<IPin> m_connected;      // the peer pin, or null
  CMediaType m_mt;               // the connection media type

 private:
  const PIN_DIRECTION m_direction;
  WCHAR m_name[MAX_PIN_NAME] = {};
  WCHAR m_id[MAX_PIN_NAME] = {};
};

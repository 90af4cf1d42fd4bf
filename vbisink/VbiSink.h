// CVbiSinkFilter: the VBI sink filter of lumivbi (coclass VelmorVbiSink).
// A renderer-style DirectShow filter with one input pin, "Input", that takes
// raw VBI lines (KSDATAFORMAT_TYPE_VBI / KSDATAFORMAT_SUBTYPE_RAW8 /
// KSDATAFORMAT_SPECIFIER_VBI, 8-bit samples at 35468950 Hz) from a capture
// filter's VBI pin, slices a teletext packet out of each line in software
// (ttx::vbi::DecodeTeletextLine) and delivers the packets of each media
// sample, up to 30, as one frame through IWorldStandardTeletextNotify.
// It is at the same time a packet source: IWorldStandardTeletext.
//
// Delivery.  For each sample the pin's Receive decodes every line (also
// when nobody is advised) and, when a notify interface is registered, calls
// TeletextData(rows, frame, status) once if it has packets or the sample's
// type-specific flags carry the tuner's channel change (0x10, status
// ST_CHANNEL_CHANGE).  The notify interface lives in the process's global
// interface table (m_pgNotify): Advise registers it on the advising thread
// and each delivery fetches it for the streaming thread, so the consumer
// MAY live in any apartment.  Receive always returns S_OK; a sample without
// IMediaSample2 and a failing lookup or TeletextData are each one entry in
// the diagnostic log (source unit "VbiSink"), and the frame is dropped.
//
// Locks.  The filter lock (CBaseFilter's) guards the state and the pin's
// connection; the receive lock serialises Receive, EndOfStream, Advise,
// Unadvise and the replacement of the stored format header, so a delivery
// never overlaps a change of the registration.  When both are taken, the
// filter lock comes first.  Receive does not look at the filter's state.
//
// Aggregatable; each filter holds a module lock while it exists, and its
// destruction revokes a notify interface still registered.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>

#include <mutex>

#include "BaseFilter.h"
#include "BaseInputPin.h"
#include "GlobalInterfacePtr.h"
#include "lumivbi.h"

static_assert(sizeof(KS_VBIINFOHEADER) == 44, "the VBI information header is eleven 32-bit fields");

class CVbiSinkFilter;

// The filter's input pin "Input".  Accepts a media type when all of these
// hold (CheckMediaType S_OK, else S_FALSE): major type
// KSDATAFORMAT_TYPE_VBI, subtype KSDATAFORMAT_SUBTYPE_RAW8, format type
// KSDATAFORMAT_SPECIFIER_VBI, a format block of at least 44 bytes, and a
// SamplingFrequency of exactly 35468950 Hz.  Only the first 44 bytes of a
// format block (the KS_VBIINFOHEADER) are ever read.
class CVbiSinkInputPin final : public CBaseInputPin {
 public:
  static constexpr WCHAR kName[] = L"Input";
  // Packets delivered per sample at most.
  static constexpr int kMaxFrameRows = 30;

  CVbiSinkInputPin(CVbiSinkFilter* filter, std::recursive_mutex& filterLock,
                   std::recursive_mutex& receiveLock) noexcept;

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept override;
  // S_FALSE, changing nothing, for a type CheckMediaType refuses.
  // Otherwise keeps the type's information header for every later Receive
  // (StrideInBytes: the distance between line starts) and the type, with
  // its format block cut to the header, as the connection media type.
  HRESULT SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept override;

  // Decodes and delivers (see the filter); always S_OK.
  STDMETHODIMP Receive(IMediaSample* pSample) noexcept override;
  // S_OK: delivery calls the consumer, which may block.
  STDMETHODIMP ReceiveCanBlock() noexcept override;
  // Under the receive lock.
  STDMETHODIMP EndOfStream() noexcept override;

 private:
  CVbiSinkFilter& Filter() noexcept;

  std::recursive_mutex& m_receiveLock;
  KS_VBIINFOHEADER m_header{};  // of the accepted type; zero (no lines) until one is set
};

class CVbiSinkFilter final : public CBaseFilterWith<IWorldStandardTeletext> {
 public:
  // Class-table create function (ttx::com::ClassEntry): a new filter,
  // aggregated in `outer` when set (riid MUST then be IID_IUnknown, and the
  // inner unknown is returned), queried for `riid`.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept;

  // IWorldStandardTeletext, both under the receive lock.  Advise registers
  // pNotify in the global interface table: VFW_E_ADVISE_ALREADY_SET while
  // one is registered (logged); S_OK, doing nothing, for a null pNotify;
  // the table's failure (logged).  Unadvise revokes a registration: S_OK,
  // also when there is none; the table's failure (logged; the registration
  // is forgotten all the same).
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override;
  STDMETHODIMP Unadvise() noexcept override;

 protected:
  int GetPinCount() noexcept override { return 1; }
  CBasePin* GetPin(int index) noexcept override;

 private:
  friend class CVbiSinkInputPin;  // delivers through m_pgNotify
  friend class CAggregatableObject<IBaseFilter>;  // creates it

  explicit CVbiSinkFilter(IUnknown* outer) noexcept;
  ~CVbiSinkFilter() override = default;

  std::recursive_mutex m_receiveLock;
  CVbiSinkInputPin m_pin{this, FilterLock(), m_receiveLock};
  // The consumer's cookie, or none; guarded by m_receiveLock.  Revoked by
  // its destructor, which runs before the pin and the lock go.
  CGlobalInterfacePtr<IWorldStandardTeletextNotify> m_pgNotify;
};

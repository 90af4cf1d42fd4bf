// The VBI sink filter and its input pin (see VbiSink.h).
//
// Implementation notes.  Whatever a sample claims, the lines are read only
// from its buffer: the data end is the smaller of the actual length and the
// buffer length (nothing for a null buffer or a negative length), and the
// decoder is told how many bytes remain from each line start to that end,
// so a short last line or a stride larger than the data costs only packets.
// The line loop is hot: no allocation, lock or log inside it; the frame is a
// fixed buffer on the stack.
#include "VbiSink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "GuardedBlock.h"
#include "LineDecoder.h"

namespace {

constexpr char kUnit[] = "VbiSink";

// The log labels of the two delivery steps.
constexpr char kLocalizeStep[] = "((CVbiSinkFilter*)m_pFilter)->m_pgNotify.Localize( &pNotify )";
constexpr char kTeletextDataStep[] = "pNotify->TeletextData( iRows, Frame, (WST_STATUS)Status )";

// The tuner sets this type-specific flag on the first sample after a
// channel change.
constexpr DWORD kChannelChangeFlag = 0x10;

using FrameBuffer = BYTE[CVbiSinkInputPin::kMaxFrameRows][ttx::vbi::kLinePacketSize];

// The information header of a VBI type, when the type is one: the three
// GUIDs match and a format block of at least the header's size is there.
bool ReadInfoHeader(const AM_MEDIA_TYPE& type, KS_VBIINFOHEADER* header) noexcept {
  if (type.majortype != KSDATAFORMAT_TYPE_VBI || type.subtype != KSDATAFORMAT_SUBTYPE_RAW8 ||
      type.formattype != KSDATAFORMAT_SPECIFIER_VBI) {
    return false;
  }
  if (type.cbFormat < sizeof(KS_VBIINFOHEADER) || type.pbFormat == nullptr) return false;
  std::memcpy(header, type.pbFormat, sizeof *header);
  return true;
}

// Bytes of the sample's buffer that hold data.
size_t DataEnd(const AM_SAMPLE2_PROPERTIES& properties) noexcept {
  if (properties.pbBuffer == nullptr || properties.lActual <= 0 || properties.cbBuffer <= 0) return 0;
  return static_cast<size_t>(std::min(properties.lActual, properties.cbBuffer));
}

}  // namespace

// ---- The input pin ------------------------------------------------------------------

CVbiSinkInputPin::CVbiSinkInputPin(CVbiSinkFilter* filter, std::recursive_mutex& filterLock,
                                   std::recursive_mutex& receiveLock) noexcept
    : CBaseInputPin(filter, filterLock, kName), m_receiveLock(receiveLock) {}

CVbiSinkFilter& CVbiSinkInputPin::Filter() noexcept { return *static_cast<CVbiSinkFilter*>(m_pFilter); }

HRESULT CVbiSinkInputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pmt) return E_POINTER;
  KS_VBIINFOHEADER header;
  if (!ReadInfoHeader(*pmt, &header)) return S_FALSE;
  return header.SamplingFrequency == ttx::vbi::kVbiSamplingRate ? S_OK : S_FALSE;
}

HRESULT CVbiSinkInputPin::SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
  if (CheckMediaType(pmt) != S_OK) return S_FALSE;
  // The header is all of the format block the filter knows; a larger block
  // is not copied, so a caller's size is never trusted beyond it.
  AM_MEDIA_TYPE connection = *pmt;
  connection.cbFormat = sizeof(KS_VBIINFOHEADER);
  const HRESULT hr = CBasePin::SetMediaType(&connection);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
  std::memcpy(&m_header, pmt->pbFormat, sizeof m_header);
  return S_OK;
}

STDMETHODIMP CVbiSinkInputPin::Receive(IMediaSample* pSample) noexcept {
  CGuardedBlock block(kUnit);
  block.Run([&] {
    std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
    ComPtr<IMediaSample2> pSample2;
    if (pSample) pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(pSample2.Receive()));
    QOR_STEP_PTR(block, pSample2.Get());
    AM_SAMPLE2_PROPERTIES properties{};
    QOR_STEP_HR(block, pSample2->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)));

    // iRows, Frame and Status are named as the delivery step's log label shows them.
    const WstStatus Status = (properties.dwTypeSpecificFlags & kChannelChangeFlag) ? ST_CHANNEL_CHANGE : ST_OK;
    FrameBuffer Frame;
    const short iRows =
        static_cast<short>(ttx::vbi::DecodeTeletextLines(properties.pbBuffer, DataEnd(properties), m_header.StrideInBytes,
                                                         Frame, CVbiSinkInputPin::kMaxFrameRows));

    CVbiSinkFilter& filter = Filter();
    if (!filter.m_pgNotify.IsRegistered()) return;  // decoded for nobody
    ComPtr<IWorldStandardTeletextNotify> pNotify;
    QOR_STEP_HR_AS(block, kLocalizeStep, filter.m_pgNotify.Localize(pNotify.Receive()));
    if (iRows > 0 || Status != ST_OK) {
      QOR_STEP_HR_AS(block, kTeletextDataStep, pNotify->TeletextData(iRows, Frame, Status));
    }
  });
  // The upstream filter keeps streaming whatever happened to this sample.
  return S_OK;
}

STDMETHODIMP CVbiSinkInputPin::ReceiveCanBlock() noexcept { return S_OK; }

STDMETHODIMP CVbiSinkInputPin::EndOfStream() noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
  return CBaseInputPin::EndOfStream();
}

// ---- The filter ---------------------------------------------------------------------

HRESULT CVbiSinkFilter::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
  return CAggregatableObject::CreateInstance<CVbiSinkFilter>(outer, riid, ppv);
}

CVbiSinkFilter::CVbiSinkFilter(IUnknown* outer) noexcept : CBaseFilterWith(CLSID_VelmorVbiSink, outer) {}

CBasePin* CVbiSinkFilter::GetPin(int index) noexcept { return index == 0 ? &m_pin : nullptr; }

STDMETHODIMP CVbiSinkFilter::Advise(IWorldStandardTeletextNotify* pNotify) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
    if (m_pgNotify.IsRegistered()) QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
    if (!pNotify) return;  // nothing to register
    QOR_STEP_HR(block, m_pgNotify.Register(pNotify));
  });
}

STDMETHODIMP CVbiSinkFilter::Unadvise() noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
    QOR_STEP_HR(block, m_pgNotify.Revoke());
  });
}

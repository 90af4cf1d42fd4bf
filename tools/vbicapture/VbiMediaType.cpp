// The capture pin's media type (see VbiMediaType.h).
#include "VbiMediaType.h"

#include <cstring>

#include "VbiFieldSource.h"

const GUID kKsDataFormatTypeVbi = {0xF72A76E1, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
const GUID kKsDataFormatSubtypeRaw8 = {0xCA20D9A0, 0x3E3E, 0x11D1, {0x9B, 0xF9, 0x00, 0xC0, 0x4F, 0xBB, 0xDE, 0xBF}};
const GUID kKsDataFormatSpecifierVbi = {0xF72A76E0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

namespace {

using ttx::tools::kVbiFieldLines;
using ttx::tools::kVbiFieldSize;
using ttx::tools::kVbiLineSamples;

constexpr uint32_t kPalB = 0x10;  // the kernel-streaming analog video standard PAL B

// A Bt8x8 card's first field: lines 7-22, sampled from about 10.3 us after
// the sync, so that a teletext burst (at 12 us) starts near sample 60, where
// the modulator puts it.
constexpr VbiInfoHeader kHeader = {
    7,
    7 + kVbiFieldLines - 1,
    35468950,
    1000,
    1100,
    1030,
    1030 + 5774,  // 2048 samples at 35.47 MHz last 57.74 us
    kPalB,
    kVbiLineSamples,
    kVbiLineSamples,
    static_cast<uint32_t>(kVbiFieldSize),
};

}  // namespace

HRESULT MakeVbiMediaType(AM_MEDIA_TYPE& mt) {
  std::memset(&mt, 0, sizeof mt);
  mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof kHeader));
  if (!mt.pbFormat) return E_OUTOFMEMORY;
  std::memcpy(mt.pbFormat, &kHeader, sizeof kHeader);
  mt.cbFormat = sizeof kHeader;
  mt.majortype = kKsDataFormatTypeVbi;
  mt.subtype = kKsDataFormatSubtypeRaw8;
  mt.formattype = kKsDataFormatSpecifierVbi;
  mt.bFixedSizeSamples = TRUE;
  mt.bTemporalCompression = FALSE;
  mt.lSampleSize = static_cast<ULONG>(kVbiFieldSize);
  return S_OK;
}

bool IsVbiMediaType(const AM_MEDIA_TYPE& mt) {
  return mt.majortype == kKsDataFormatTypeVbi && mt.subtype == kKsDataFormatSubtypeRaw8 &&
         mt.formattype == kKsDataFormatSpecifierVbi && mt.pbFormat && mt.cbFormat >= sizeof kHeader &&
         std::memcmp(mt.pbFormat, &kHeader, sizeof kHeader) == 0;
}

bool FitsPartialType(const AM_MEDIA_TYPE& mt) {
  const auto fits = [](const GUID& given, const GUID& ours) { return given == GUID_NULL || given == ours; };
  if (!fits(mt.majortype, kKsDataFormatTypeVbi) || !fits(mt.subtype, kKsDataFormatSubtypeRaw8) ||
      !fits(mt.formattype, kKsDataFormatSpecifierVbi)) {
    return false;
  }
  return mt.cbFormat == 0 || IsVbiMediaType(mt);
}

HRESULT CopyMediaTypeFields(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) {
  target = source;
  target.pbFormat = nullptr;
  target.cbFormat = 0;
  if (source.cbFormat != 0 && source.pbFormat) {
    target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (!target.pbFormat) {
      target.pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target.pbFormat, source.pbFormat, source.cbFormat);
    target.cbFormat = source.cbFormat;
  }
  if (target.pUnk) target.pUnk->AddRef();
  return S_OK;
}

void FreeMediaTypeFields(AM_MEDIA_TYPE& mt) {
  CoTaskMemFree(mt.pbFormat);
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  if (mt.pUnk) mt.pUnk->Release();
  mt.pUnk = nullptr;
}

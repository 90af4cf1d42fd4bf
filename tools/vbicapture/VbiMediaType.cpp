// The capture pin's media type (see VbiMediaType.h).
#include "VbiMediaType.h"

#include <cstring>

#include "VbiFieldSource.h"

namespace {

using ttx::tools::kVbiFieldLines;
using ttx::tools::kVbiFieldSize;
using ttx::tools::kVbiLineSamples;

static_assert(sizeof(KS_VBIINFOHEADER) == 44, "the VBI information header is eleven 32-bit fields");

constexpr DWORD kPalB = 0x10;  // the kernel-streaming analog video standard PAL B

// A Bt8x8 card's first field: lines 7-22, sampled from about 10.3 us after
// the sync, so that a teletext burst (at 12 us) starts near sample 60, where
// the modulator puts it.
constexpr KS_VBIINFOHEADER kHeader = {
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
    static_cast<DWORD>(kVbiFieldSize),
};

}  // namespace

HRESULT GetVbiMediaType(CMediaType* type) noexcept {
  KS_VBIINFOHEADER header = kHeader;  // the format block is copied from here
  AM_MEDIA_TYPE mt;
  std::memset(&mt, 0, sizeof mt);
  mt.majortype = KSDATAFORMAT_TYPE_VBI;
  mt.subtype = KSDATAFORMAT_SUBTYPE_RAW8;
  mt.formattype = KSDATAFORMAT_SPECIFIER_VBI;
  mt.bFixedSizeSamples = TRUE;
  mt.bTemporalCompression = FALSE;
  mt.lSampleSize = static_cast<ULONG>(kVbiFieldSize);
  mt.cbFormat = sizeof header;
  mt.pbFormat = reinterpret_cast<BYTE*>(&header);
  return type->Set(mt);
}

bool IsVbiMediaType(const AM_MEDIA_TYPE& mt) noexcept {
  return mt.majortype == KSDATAFORMAT_TYPE_VBI && mt.subtype == KSDATAFORMAT_SUBTYPE_RAW8 &&
         mt.formattype == KSDATAFORMAT_SPECIFIER_VBI && mt.pbFormat && mt.cbFormat >= sizeof kHeader &&
         std::memcmp(mt.pbFormat, &kHeader, sizeof kHeader) == 0;
}

// The one media type of the capture pin: raw 8-bit VBI lines at 35468950 Hz,
// kVbiFieldLines lines of 2048 samples a sample, and the helpers that copy
// and free media types.  Self-contained (no DirectShow base classes).
//
// Major type KSDATAFORMAT_TYPE_VBI, subtype KSDATAFORMAT_SUBTYPE_RAW8, format
// type KSDATAFORMAT_SPECIFIER_VBI with a VbiInfoHeader as format block.
#pragma once

#include <dshow.h>

#include <cstdint>

// The kernel-streaming GUIDs; mingw declares them only through ks.h and
// ksmedia.h, which do not mix with dshow.h.
extern const GUID kKsDataFormatTypeVbi;       // {F72A76E1-EB0A-11D0-ACE4-0000C0CC16BA}
extern const GUID kKsDataFormatSubtypeRaw8;   // {CA20D9A0-3E3E-11D1-9BF9-00C04FBBDEBF}
extern const GUID kKsDataFormatSpecifierVbi;  // {F72A76E0-EB0A-11D0-ACE4-0000C0CC16BA}

// The format block of a raw VBI stream (the kernel-streaming VBI information
// header), every field unsigned 32-bit, times in units of 10 ns after the
// line's horizontal sync.
struct VbiInfoHeader {
  uint32_t StartLine;
  uint32_t EndLine;
  uint32_t SamplingFrequency;  // Hz
  uint32_t MinLineStartTime;
  uint32_t MaxLineStartTime;
  uint32_t ActualLineStartTime;
  uint32_t ActualLineEndTime;
  uint32_t VideoStandard;
  uint32_t SamplesPerLine;
  uint32_t StrideInBytes;  // distance between the starts of consecutive lines
  uint32_t BufferSize;     // bytes of one sample
};
static_assert(sizeof(VbiInfoHeader) == 44);

// The pin's type into `mt`, whose format block is allocated with
// CoTaskMemAlloc (free it with FreeMediaTypeFields).
HRESULT MakeVbiMediaType(AM_MEDIA_TYPE& mt);

// Whether `mt` is the pin's type: the three GUIDs, a format block of at
// least 44 bytes and the same information header.
bool IsVbiMediaType(const AM_MEDIA_TYPE& mt);

// Whether the pin's type fits the partial type `mt` given to Connect: every
// GUID either GUID_NULL or the pin's, and a format block, if any, that
// makes IsVbiMediaType true.
bool FitsPartialType(const AM_MEDIA_TYPE& mt);

// Deep copy of `source` into `target` (which holds nothing to free).
HRESULT CopyMediaTypeFields(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);
// Frees the format block and the format object, and clears them.
void FreeMediaTypeFields(AM_MEDIA_TYPE& mt);

// The one media type of the capture pin: raw 8-bit VBI lines at 35468950 Hz,
// kVbiFieldLines lines of 2048 samples a sample.
//
// Major type KSDATAFORMAT_TYPE_VBI, subtype KSDATAFORMAT_SUBTYPE_RAW8, format
// type KSDATAFORMAT_SPECIFIER_VBI with a KS_VBIINFOHEADER as format block.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>

#include "MediaType.h"

// The pin's type into `type`: S_OK, E_OUTOFMEMORY.
HRESULT GetVbiMediaType(CMediaType* type) noexcept;

// Whether `mt` is the pin's type: the three GUIDs, a format block of at
// least 44 bytes and the same information header.
bool IsVbiMediaType(const AM_MEDIA_TYPE& mt) noexcept;

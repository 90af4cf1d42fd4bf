// The pin and media-type enumerators of a filter: IEnumPins for
// IBaseFilter::EnumPins, IEnumMediaTypes for IPin::EnumMediaTypes.
//
// Each enumerates a snapshot taken when it is created; clones share the
// snapshot and copy the position.  A snapshot never goes out of step with
// itself, so VFW_E_ENUM_OUT_OF_SYNC is never returned: a caller that wants
// the current pins or types asks for a new enumerator.  The pin enumerator
// holds a reference on every pin (and through them on their filter).
//
// Next(count, items, fetched): `fetched` MAY be null only when count is 1;
// S_OK when `count` items came, S_FALSE when fewer did.  Pins are handed out
// with a reference; media types as task-memory copies the caller frees with
// DeleteTaskMemMediaType.  Skip past the end moves to the end and returns
// S_FALSE.  Free-threaded: the position is guarded by a lock of its own.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "ComPtr.h"
#include "MediaType.h"

// A new enumerator at reference count 1 in *ppEnum; E_POINTER, E_OUTOFMEMORY.
HRESULT CreatePinEnumerator(std::vector<ComPtr<IPin>> pins, IEnumPins** ppEnum) noexcept;
HRESULT CreateMediaTypeEnumerator(std::vector<CMediaType> types, IEnumMediaTypes** ppEnum) noexcept;

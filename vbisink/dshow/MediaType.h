// CMediaType: an owning copy of a DirectShow AM_MEDIA_TYPE with its format
// block and its counted pUnk, and the helpers for the media types that
// DirectShow hands across interfaces (EnumMediaTypes, ConnectionMediaType),
// whose format block and structure are task memory freed by the receiver.
//
// A copy can fail (out of memory, or a malformed source: a format size
// without a format block), so copying is explicit and returns an HRESULT;
// the holder is movable, not copyable.  A failed copy leaves the target
// empty.  Not thread-safe: its owner guards it.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

// Frees what `type` owns (format block, pUnk) and zeroes those fields; the
// structure itself stays.  Safe on a zeroed structure.
void FreeMediaTypeContents(AM_MEDIA_TYPE& type) noexcept;
// FreeMediaTypeContents, then CoTaskMemFree of the structure.  Null is fine.
void DeleteTaskMemMediaType(AM_MEDIA_TYPE* type) noexcept;

// Copies `source` into `*target` (assumed to own nothing) with a format
// block in task memory.  VFW_E_INVALIDMEDIATYPE for a format size with a
// null format block, E_OUTOFMEMORY; `*target` is zeroed on failure.
HRESULT CopyMediaTypeToTaskMem(const AM_MEDIA_TYPE& source, AM_MEDIA_TYPE* target) noexcept;

class CMediaType {
 public:
  // Empty: GUID_NULL types, no format block.
  CMediaType() noexcept;
  ~CMediaType();
  CMediaType(CMediaType&& other) noexcept;
  CMediaType& operator=(CMediaType&& other) noexcept;
  CMediaType(const CMediaType&) = delete;
  CMediaType& operator=(const CMediaType&) = delete;

  // Replaces the held type with a copy of `source`: S_OK, or as
  // CopyMediaTypeToTaskMem (the holder is then empty).
  HRESULT Set(const AM_MEDIA_TYPE& source) noexcept;
  // Back to empty.
  void Clear() noexcept;

  // The held type; its pbFormat points into this holder and lives as long
  // as the held type does.
  const AM_MEDIA_TYPE& Get() const noexcept { return m_type; }

  // A copy in `*target` for the caller to free with FreeMediaTypeContents.
  HRESULT CopyTo(AM_MEDIA_TYPE* target) const noexcept { return CopyMediaTypeToTaskMem(m_type, target); }
  // A copy in task memory for the caller to free with
  // DeleteTaskMemMediaType; null when out of memory.
  AM_MEDIA_TYPE* CreateTaskMemCopy() const noexcept;

 private:
  AM_MEDIA_TYPE m_type;        // pbFormat: m_format's data or null; pUnk counted
  std::vector<BYTE> m_format;  // the format block
};

// The media type holder and task-memory media types (see MediaType.h).
#include "MediaType.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// memset zeroes every field, GUIDs included, so the type is GUID_NULL with no format block and no
// pUnk.
AM_MEDIA_TYPE EmptyType() noexcept {
  AM_MEDIA_TYPE type;
  std::memset(&type, 0, sizeof type);
  return type;
}

// Only a nonzero size with a null block is malformed; a size of 0 is accepted whatever pbFormat
// holds.
bool IsMalformed(const AM_MEDIA_TYPE& type) noexcept { return type.cbFormat > 0 && type.pbFormat == nullptr; }

}  // namespace

void FreeMediaTypeContents(AM_MEDIA_TYPE& type) noexcept {
  if (type.pbFormat) CoTaskMemFree(type.pbFormat);
  if (type.pUnk) type.pUnk->Release();
  // The fields are reset, so a second call on the same structure frees nothing twice.
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  type.pUnk = nullptr;
}

void DeleteTaskMemMediaType(AM_MEDIA_TYPE* type) noexcept {
  if (!type) return;
  FreeMediaTypeContents(*type);
  CoTaskMemFree(type);
}

HRESULT CopyMediaTypeToTaskMem(const AM_MEDIA_TYPE& source, AM_MEDIA_TYPE* target) noexcept {
  *target = EmptyType();
  if (IsMalformed(source)) return VFW_E_INVALIDMEDIATYPE;
  AM_MEDIA_TYPE copy = source;
  // Clearing the pointer means a zero-size source gives a null block even when its own pbFormat is
  // not null.
  copy.pbFormat = nullptr;
  if (source.cbFormat > 0) {
    copy.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (!copy.pbFormat) return E_OUTOFMEMORY;
    std::memcpy(copy.pbFormat, source.pbFormat, source.cbFormat);
  }
  // The pUnk reference is taken only after the block copy has succeeded, so a failed copy holds no
  // reference.
  if (copy.pUnk) copy.pUnk->AddRef();
  *target = copy;
  return S_OK;
}

CMediaType::CMediaType() noexcept : m_type(EmptyType()) {}

CMediaType::~CMediaType() { Clear(); }

// The source is left with an empty type, so its destructor releases no pUnk that has now moved
// here.
CMediaType::CMediaType(CMediaType&& other) noexcept
    : m_type(std::exchange(other.m_type, EmptyType())), m_format(std::move(other.m_format)) {}

CMediaType& CMediaType::operator=(CMediaType&& other) noexcept {
  if (this != &other) {
    Clear();
    m_type = std::exchange(other.m_type, EmptyType());
    m_format = std::move(other.m_format);  // the vector's buffer moves with it: pbFormat stays valid
  }
  return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source) noexcept {
  // Without this check, Clear would free the source before it was copied.
  if (&source == &m_type) return S_OK;
  Clear();
  if (IsMalformed(source)) return VFW_E_INVALIDMEDIATYPE;
  try {
    m_format.assign(source.pbFormat, source.pbFormat + source.cbFormat);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_type = source;
  // pbFormat always points into this holder's own vector, never at the source's block.
  m_type.pbFormat = m_format.empty() ? nullptr : m_format.data();
  if (m_type.pUnk) m_type.pUnk->AddRef();
  return S_OK;
}

void CMediaType::Clear() noexcept {
  if (m_type.pUnk) m_type.pUnk->Release();
  m_type = EmptyType();
  m_format.clear();
}

AM_MEDIA_TYPE* CMediaType::CreateTaskMemCopy() const noexcept {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return nullptr;
  // On failure the copy was zeroed and owns nothing, so freeing the structure alone is enough.
  if (FAILED(CopyMediaTypeToTaskMem(m_type, copy))) {
    CoTaskMemFree(copy);
    return nullptr;
  }
  return copy;
}

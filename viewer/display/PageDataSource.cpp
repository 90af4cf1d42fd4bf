/*
 * Holds already rendered formats as entries under one mutex and answers IDataObject calls with
 * copies of them. Add and SetData take media in, each replacing an entry with the same clipboard
 * format and aspect. Find picks the entry for a request, and GetData, GetDataHere and QueryGetData
 * are all built on it. GetData hands out a new medium through CopyMedium, while GetDataHere fills
 * a block or stream that the reader already owns. Advises are refused, and EnumFormatEtc lists
 * only what GetData can return.
 */
#include "PageDataSource.h"

#include <shlobj.h>

#include <cstring>
#include <new>

namespace ttx::display {
namespace {

// The media types Add accepts; each is a single bit.
constexpr DWORD kHeldMedia = TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_GDI;

// The new block has the size GlobalSize reports for the source, which can be more than was asked
// for. If either lock fails, the new block is freed and `copy` comes back null.
HRESULT CopyGlobal(HGLOBAL source, HGLOBAL& copy) {
  const SIZE_T size = GlobalSize(source);
  copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return E_OUTOFMEMORY;
  const void* from = GlobalLock(source);
  void* to = GlobalLock(copy);
  if (from && to) std::memcpy(to, from, size);
  if (from) GlobalUnlock(source);
  if (to) GlobalUnlock(copy);
  if (from && to) return S_OK;
  GlobalFree(copy);
  copy = nullptr;
  return E_OUTOFMEMORY;
}

// The clone reads the same bytes through its own seek pointer, so the reader starts at the
// beginning wherever the held stream stands. If the seek fails, the clone is released and the
// caller gets null.
HRESULT CloneStreamAtStart(IStream* source, IStream*& clone) {
  HRESULT hr = source->Clone(&clone);
  if (FAILED(hr)) return hr;
  const LARGE_INTEGER start{};
  hr = clone->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) {
    clone->Release();
    clone = nullptr;
  }
  return hr;
}

// Copies the held block into the reader's own, when it is large enough.
HRESULT CopyIntoGlobal(HGLOBAL source, HGLOBAL target) {
  // The reader's block must hold the whole held block. Its size is that of GlobalSize, not of the
  // text written into it.
  const SIZE_T size = GlobalSize(source);
  if (!target) return E_INVALIDARG;
  if (GlobalSize(target) < size) return STG_E_MEDIUMFULL;
  const void* from = GlobalLock(source);
  void* to = GlobalLock(target);
  if (from && to) std::memcpy(to, from, size);
  if (from) GlobalUnlock(source);
  if (to) GlobalUnlock(target);
  return from && to ? S_OK : E_OUTOFMEMORY;
}

// Copies the held stream from its start to its end into `target`, beginning at the target's
// current position.
HRESULT CopyIntoStream(IStream* source, IStream* target) {
  if (!target) return E_INVALIDARG;
  IStream* clone = nullptr;
  HRESULT hr = CloneStreamAtStart(source, clone);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER all;
  // All bits set: copy until the clone's end.
  all.QuadPart = ~0ull;
  hr = clone->CopyTo(target, all, nullptr, nullptr);
  clone->Release();
  return hr;
}

// A request whose lindex is -1 matches any held lindex. Medium type and target device are not
// compared here; Find checks the type.
bool SameFormat(const FORMATETC& held, const FORMATETC& asked) {
  return held.cfFormat == asked.cfFormat && held.dwAspect == asked.dwAspect &&
         (asked.lindex == -1 || asked.lindex == held.lindex);
}

}  // namespace

HRESULT CopyMedium(const STGMEDIUM& source, STGMEDIUM& copy) {
  // The copy starts as TYMED_NULL, with no release object, so releasing it after a failure does
  // nothing and a success leaves the reader as sole owner.
  copy = STGMEDIUM{};
  copy.tymed = TYMED_NULL;
  HRESULT hr = E_INVALIDARG;
  switch (source.tymed) {
    case TYMED_HGLOBAL:
      hr = CopyGlobal(source.hGlobal, copy.hGlobal);
      break;
    case TYMED_GDI:
      // Width and height 0 with no flags give a bitmap of the source's size.
      copy.hBitmap = static_cast<HBITMAP>(CopyImage(source.hBitmap, IMAGE_BITMAP, 0, 0, 0));
      hr = copy.hBitmap ? S_OK : E_OUTOFMEMORY;
      break;
    case TYMED_ISTREAM:
      hr = CloneStreamAtStart(source.pstm, copy.pstm);
      break;
    default:
      break;
  }
  // The medium type is set only on success, so a half-made copy never claims a handle.
  if (SUCCEEDED(hr)) copy.tymed = source.tymed;
  return hr;
}

CPageDataSource* CPageDataSource::Create() { return new (std::nothrow) CPageDataSource(); }

CPageDataSource::~CPageDataSource() { Empty(); }

HRESULT CPageDataSource::Add(const FORMATETC& format, STGMEDIUM& medium) {
  // There must be exactly one bit, and a held one: x & (x - 1) clears the lowest bit. For example
  // TYMED_HGLOBAL | TYMED_ISTREAM is 5, and 5 & 4 = 4, which is nonzero, so DV_E_TYMED.
  if ((medium.tymed & kHeldMedia) == 0 || (medium.tymed & (medium.tymed - 1)) != 0) return DV_E_TYMED;
  // The format may allow several types but must include the medium's.
  if ((format.tymed & medium.tymed) == 0) return DV_E_FORMATETC;
  Entry entry{format, medium};
  // The entry records only the type it holds, and drops the target device, which this object does
  // not own.
  entry.format.tymed = medium.tymed;
  entry.format.ptd = nullptr;
  // Stays TYMED_NULL unless an entry is replaced, so the release after the lock is harmless
  // otherwise.
  STGMEDIUM replaced{};
  replaced.tymed = TYMED_NULL;
  try {
    const std::lock_guard<std::mutex> lock(m_lock);
    bool found = false;
    for (Entry& held : m_entries) {
      // The lindex is not compared, so a new lindex replaces the old entry of that format and
      // aspect.
      if (held.format.cfFormat == format.cfFormat && held.format.dwAspect == format.dwAspect) {
        replaced = held.medium;
        held = entry;
        found = true;
        break;
      }
    }
    if (!found) m_entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The replaced medium is released outside the lock.
  ReleaseStgMedium(&replaced);
  // The caller's structure is cleared so it cannot release what is now held here.
  medium = STGMEDIUM{};
  medium.tymed = TYMED_NULL;
  return S_OK;
}

void CPageDataSource::Empty() {
  std::vector<Entry> entries;
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    // The entries are taken out under the lock and released after it.
    entries.swap(m_entries);
  }
  for (Entry& entry : entries) ReleaseStgMedium(&entry.medium);
}

// Callers hold m_lock. `hr` is DV_E_FORMATETC when nothing matches, or DV_E_TYMED when an entry
// matches but not in any medium type asked for.
const CPageDataSource::Entry* CPageDataSource::Find(const FORMATETC& format, HRESULT& hr) const {
  hr = DV_E_FORMATETC;
  for (const Entry& entry : m_entries) {
    if (!SameFormat(entry.format, format)) continue;
    if ((format.tymed & entry.format.tymed) == 0) {
      hr = DV_E_TYMED;
      continue;
    }
    hr = S_OK;
    return &entry;
  }
  return nullptr;
}

STDMETHODIMP CPageDataSource::GetData(FORMATETC* format, STGMEDIUM* medium) noexcept {
  if (!format || !medium) return E_POINTER;
  *medium = STGMEDIUM{};
  medium->tymed = TYMED_NULL;
  const std::lock_guard<std::mutex> lock(m_lock);
  HRESULT hr = S_OK;
  const Entry* entry = Find(*format, hr);
  // The copy is made while the lock is still held, so Add or Empty cannot release the entry
  // meanwhile.
  return entry ? CopyMedium(entry->medium, *medium) : hr;
}

STDMETHODIMP CPageDataSource::GetDataHere(FORMATETC* format, STGMEDIUM* medium) noexcept {
  if (!format || !medium) return E_POINTER;
  const std::lock_guard<std::mutex> lock(m_lock);
  HRESULT hr = S_OK;
  const Entry* entry = Find(*format, hr);
  if (!entry) return hr;
  // The reader's medium must be exactly the held type.
  if (medium->tymed != entry->format.tymed) return DV_E_TYMED;
  switch (medium->tymed) {
    case TYMED_HGLOBAL: return CopyIntoGlobal(entry->medium.hGlobal, medium->hGlobal);
    case TYMED_ISTREAM: return CopyIntoStream(entry->medium.pstm, medium->pstm);
    default: return DV_E_TYMED;  // a bitmap cannot be drawn into the reader's own
  }
}

STDMETHODIMP CPageDataSource::QueryGetData(FORMATETC* format) noexcept {
  if (!format) return E_POINTER;
  const std::lock_guard<std::mutex> lock(m_lock);
  HRESULT hr = S_OK;
  Find(*format, hr);
  return hr;
}

// Only the target device of `canonical` is written.
STDMETHODIMP CPageDataSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* canonical) noexcept {
  if (!canonical) return E_POINTER;
  canonical->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP CPageDataSource::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) noexcept {
  if (!format || !medium) return E_POINTER;
  // `taken` is a local copy, so Add clears only it.
  if (release) {
    // The medium is ours once the call succeeds; the caller's structure
    // keeps its handles (it may not use them any more).
    STGMEDIUM taken = *medium;
    return Add(*format, taken);
  }
  // The caller keeps its medium, and a copy of it is held instead.
  STGMEDIUM copy;
  HRESULT hr = CopyMedium(*medium, copy);
  // CopyMedium's E_INVALIDARG means an unsupported medium type, reported as DV_E_TYMED.
  if (FAILED(hr)) return hr == E_INVALIDARG ? DV_E_TYMED : hr;
  hr = Add(*format, copy);
  // Add failed, so the copy is still ours to release.
  if (FAILED(hr)) ReleaseStgMedium(&copy);
  return hr;
}

STDMETHODIMP CPageDataSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) noexcept {
  if (!formats) return E_POINTER;
  *formats = nullptr;
  // Only the formats GetData serves are listed; the SetData direction is not.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  try {
    std::vector<FORMATETC> held;
    {
      // The formats are gathered under the lock, and the enumerator is created after it.
      const std::lock_guard<std::mutex> lock(m_lock);
      for (const Entry& entry : m_entries) held.push_back(entry.format);
    }
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(held.size()), held.data(), formats);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CPageDataSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) noexcept {
  // Zeroed so a caller never reads a stale cookie.
  if (connection) *connection = 0;
  return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP CPageDataSource::DUnadvise(DWORD) noexcept { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP CPageDataSource::EnumDAdvise(IEnumSTATDATA** advises) noexcept {
  if (advises) *advises = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace ttx::display

// CPageDataSource: the data object that carries cells of a page out of the
// viewer, to the clipboard, a drop target or an OLE link's client.  It holds
// formats already rendered (text and rich text in global memory, a bitmap,
// streams) and hands out copies; it renders nothing itself.
//
// Who fills it: PageDataFormats.h adds the text, rich-text and bitmap
// formats; the OLE link adds its link-source formats the same way, through
// Add or SetData.  Readers - OLE's clipboard, a drop target, a link's client
// - see IDataObject only.
//
// Every medium handed out is the caller's own copy (a new global block, a
// new bitmap, a clone of the stream set to its start) with no release
// object, so it stays valid after this object is gone.  Advises are not
// supported: the formats never change behind a reader's back.
#pragma once

#include <objidl.h>

#include <mutex>
#include <vector>

#include "SingleInterfaceObject.h"

namespace ttx::display {

class CPageDataSource final : public CSingleInterfaceObject<IDataObject> {
 public:
  // A new empty source at reference count 1, or null when out of memory.
  static CPageDataSource* Create();

  // Takes `medium` over for `format` (HGLOBAL, ISTREAM or GDI; the format's
  // target device is ignored): on success the caller MUST NOT release it
  // any more; on failure it is left to the caller.  A format already held
  // for the same clipboard format and aspect is replaced.  DV_E_TYMED for
  // another medium type, DV_E_FORMATETC for a format without one medium
  // type matching the medium.
  HRESULT Add(const FORMATETC& format, STGMEDIUM& medium);
  // Releases every format held.
  void Empty();

  // IDataObject
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) noexcept override;
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) noexcept override;
  STDMETHODIMP QueryGetData(FORMATETC* format) noexcept override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) noexcept override;
  STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) noexcept override;
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) noexcept override;
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) noexcept override;
  STDMETHODIMP DUnadvise(DWORD connection) noexcept override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** advises) noexcept override;

 private:
  struct Entry {
    FORMATETC format;  // tymed: the one medium type held; ptd: null
    STGMEDIUM medium;
  };

  CPageDataSource() = default;
  ~CPageDataSource() override;

  // The entry answering `format`, or null; the result for QueryGetData in `hr`.
  const Entry* Find(const FORMATETC& format, HRESULT& hr) const;

  mutable std::mutex m_lock;  // guards m_entries
  std::vector<Entry> m_entries;
};

// A copy of `source` for a reader: a new global block, a new bitmap, or a
// clone of the stream at its start.  E_INVALIDARG for any other medium type.
HRESULT CopyMedium(const STGMEDIUM& source, STGMEDIUM& copy);

}  // namespace ttx::display

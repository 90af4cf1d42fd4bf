// The link container of a page window.
#include "TeletextOleLinkContainer.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "LinkItemName.h"

namespace ttx::display {

namespace {

// Only the path matters here: the file is created empty, its path names the file moniker and
// GetCurFile, and Load and Save never open it.
constexpr wchar_t kLinkFileName[] = L"Data.tt2";

// Creates `path` empty, truncating any old file.
void CreateEmptyFile(const std::wstring& path) {
  // CREATE_ALWAYS truncates an existing file; if the file cannot be opened, nothing is reported
  // and registration still goes ahead.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

CTeletextOleLinkContainer* CTeletextOleLinkContainer::Create(HWND pageWindow, ITeletextServer* server,
                                                             bool adviseEnabled, std::wstring linkFilePath,
                                                             StyleQuery style) {
  auto* container = new (std::nothrow)
      CTeletextOleLinkContainer(pageWindow, server, adviseEnabled, std::move(linkFilePath), std::move(style));
  if (!container) return nullptr;
  // The file is created before registration, so it already exists when the moniker is registered.
  CreateEmptyFile(container->m_linkFilePath);
  container->RegisterInRunningObjectTable();
  return container;
}

CTeletextOleLinkContainer::CTeletextOleLinkContainer(HWND pageWindow, ITeletextServer* server, bool adviseEnabled,
                                                     std::wstring linkFilePath, StyleQuery style)
    : m_pageWindow(pageWindow),
      m_server(server),
      m_linkFilePath(std::move(linkFilePath)),
      m_style(std::move(style)),
      m_adviseEnabled(adviseEnabled) {}

CTeletextOleLinkContainer::~CTeletextOleLinkContainer() { RevokeRunningObjectTable(); }

std::wstring CTeletextOleLinkContainer::DefaultLinkFilePath() {
  wchar_t directory[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  // GetTempPathW returns 0 on failure, or the size it needs when the buffer is too small; both
  // give an empty directory, so the result is just "Data.tt2".
  std::wstring path = length > 0 && length <= MAX_PATH ? std::wstring(directory, length) : std::wstring();
  return path + kLinkFileName;
}

LinkSource CTeletextOleLinkContainer::Source() const {
  // The style is asked anew for each link; with no query (as after Close) a link gets an empty
  // font name and does not follow subpages.
  const WindowStyle style = m_style ? m_style() : WindowStyle{};
  return {m_pageWindow, m_server.Get(), m_adviseEnabled, style.fontName, style.followSubPages};
}

CTeletextOleLink* CTeletextOleLinkContainer::MakeLink(const PageAddress& address, CellRange cells) {
  CTeletextOleLink* link = CTeletextOleLink::Create(this);
  if (link) link->SetFromAddress(Source(), address, cells);
  return link;
}

void CTeletextOleLinkContainer::Close() {
  // This is set before anything else, so a later LockContainer or GetObject cannot register the
  // container again.
  m_closed = true;
  RevokeRunningObjectTable();
  m_fileMoniker.Release();
  m_server.Release();
  m_style = nullptr;
  m_pageWindow = nullptr;
  // Ends every stub and external lock held by other processes, dropping the references they kept
  // on the container.
  CoDisconnectObject(static_cast<IPersistFile*>(this), 0);
}

// ---- running-object table ----

void CTeletextOleLinkContainer::RegisterInRunningObjectTable() {
  RevokeRunningObjectTable();
  if (m_closed) return;
  m_fileMoniker.Release();
  if (FAILED(CreateFileMoniker(m_linkFilePath.c_str(), m_fileMoniker.Receive()))) {
    m_fileMoniker.Release();
    return;
  }
  ComPtr<IRunningObjectTable> table;
  if (FAILED(GetRunningObjectTable(0, table.Receive()))) return;
  // Another viewer runs and keeps the links: this one registers nothing.
  if (table->IsRunning(m_fileMoniker) == S_OK) {
    m_fileMoniker.Release();
    return;
  }
  // On failure the cookie is reset to 0, so Registered() and RevokeRunningObjectTable treat the
  // container as unregistered.
  if (FAILED(table->Register(0, static_cast<IPersistFile*>(this), m_fileMoniker, &m_rotCookie))) m_rotCookie = 0;
}

void CTeletextOleLinkContainer::RevokeRunningObjectTable() {
  if (m_rotCookie == 0) return;
  ComPtr<IRunningObjectTable> table;
  if (SUCCEEDED(GetRunningObjectTable(0, table.Receive()))) table->Revoke(m_rotCookie);
  // The cookie is cleared even when the table cannot be reached, so the container is never revoked
  // twice.
  m_rotCookie = 0;
}

// ---- IUnknown ----

STDMETHODIMP CTeletextOleLinkContainer::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  // The bases of the two interfaces, answered by the interface that
  // derives from them.
  if (riid == IID_IPersist) {
    *ppv = static_cast<IPersistFile*>(this);
  } else if (riid == IID_IParseDisplayName || riid == IID_IOleContainer) {
    *ppv = static_cast<IOleItemContainer*>(this);
  } else {
    return CMultiInterfaceObject::QueryInterface(riid, ppv);
  }
  AddRef();
  return S_OK;
}

// ---- IPersistFile ----

STDMETHODIMP CTeletextOleLinkContainer::GetClassID(CLSID* pClassID) noexcept {
  if (!pClassID) return E_POINTER;
  *pClassID = kTeletextLinkClass;
  return S_OK;
}

STDMETHODIMP CTeletextOleLinkContainer::IsDirty() noexcept { return S_FALSE; }
STDMETHODIMP CTeletextOleLinkContainer::Load(LPCOLESTR, DWORD) noexcept { return S_OK; }
STDMETHODIMP CTeletextOleLinkContainer::Save(LPCOLESTR, BOOL) noexcept { return S_OK; }
STDMETHODIMP CTeletextOleLinkContainer::SaveCompleted(LPCOLESTR) noexcept { return S_OK; }

STDMETHODIMP CTeletextOleLinkContainer::GetCurFile(LPOLESTR* ppszFileName) noexcept {
  if (!ppszFileName) return E_POINTER;
  // The size includes the terminating null: a 20-character path gives 42 bytes. The caller frees
  // the string with CoTaskMemFree.
  const size_t bytes = (m_linkFilePath.size() + 1) * sizeof(wchar_t);
  *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*ppszFileName) return E_OUTOFMEMORY;
  std::memcpy(*ppszFileName, m_linkFilePath.c_str(), bytes);
  return S_OK;
}

// ---- IOleItemContainer ----

STDMETHODIMP CTeletextOleLinkContainer::ParseDisplayName(IBindCtx*, LPOLESTR pszDisplayName, ULONG* pchEaten,
                                                         IMoniker** ppmkOut) noexcept {
  if (!pszDisplayName || !pchEaten || !ppmkOut) return E_POINTER;
  *pchEaten = 0;
  *ppmkOut = nullptr;
  const DisplayNameItem taken = TakeDisplayNameItem(pszDisplayName);
  const std::wstring item(taken.item);
  // The item moniker takes the item text with a backslash delimiter; *pchEaten stays 0 unless
  // creating it succeeds.
  const HRESULT hr = CreateItemMoniker(L"\\", item.c_str(), ppmkOut);
  if (FAILED(hr)) return hr;
  *pchEaten = static_cast<ULONG>(taken.eaten);
  return S_OK;
}

STDMETHODIMP CTeletextOleLinkContainer::EnumObjects(DWORD, IEnumUnknown** ppenum) noexcept {
  if (ppenum) *ppenum = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CTeletextOleLinkContainer::LockContainer(BOOL fLock) noexcept {
  // Passing TRUE as the last argument lets the final unlock release the container. A lock also
  // registers the container again; an unlock does not revoke it.
  const HRESULT hr = CoLockObjectExternal(static_cast<IPersistFile*>(this), fLock, TRUE);
  if (SUCCEEDED(hr) && fLock) RegisterInRunningObjectTable();
  return hr;
}

STDMETHODIMP CTeletextOleLinkContainer::GetObject(LPOLESTR pszItem, DWORD, IBindCtx*, REFIID riid,
                                                  void** ppvObject) noexcept {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  // ppvObject is checked first, so it is already null when a null item is rejected.
  if (!pszItem) return E_POINTER;
  CTeletextOleLink* link = CTeletextOleLink::Create(this);
  if (!link) return E_OUTOFMEMORY;
  // wcsnlen stops at kMaxLinkItemChars, so a longer item name is cut to that many characters.
  link->SetFromItemName(Source(), std::wstring_view(pszItem, wcsnlen(pszItem, kMaxLinkItemChars)));
  const HRESULT hr = link->QueryInterface(riid, ppvObject);
  // If the query succeeded, the caller's reference keeps the link alive; if it failed, this drops
  // the count to zero and the link is destroyed.
  link->Release();
  // Taken on every bind and whatever hr holds; with FALSE the last unlock does not release the
  // container. Close's CoDisconnectObject ends these locks.
  CoLockObjectExternal(static_cast<IPersistFile*>(this), TRUE, FALSE);
  RegisterInRunningObjectTable();
  return hr;
}

STDMETHODIMP CTeletextOleLinkContainer::GetObjectStorage(LPOLESTR, IBindCtx*, REFIID, void** ppvStorage) noexcept {
  if (ppvStorage) *ppvStorage = nullptr;
  return MK_E_NOSTORAGE;
}

// Every item counts as running, since GetObject makes a link for any name.
STDMETHODIMP CTeletextOleLinkContainer::IsRunning(LPOLESTR) noexcept { return S_OK; }

}  // namespace ttx::display

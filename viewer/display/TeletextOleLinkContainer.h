// CTeletextOleLinkContainer: the "file" that every live link of a page
// window lives in.  It is registered in the running-object table under the
// file moniker of "Data.tt2" in the user's temporary directory, so that an
// application holding a link's moniker (that file moniker with the link's
// item name) binds back into the running viewer: the item moniker asks the
// container for the object named by the item, and the container makes a
// CTeletextOleLink for it.
//
// IPersistFile and IOleItemContainer (with IParseDisplayName, IOleContainer
// and IPersist, which they derive from).  One container per page window,
// made and closed by the window on its thread.
//
// Only the first viewer registers: a second one finds the moniker running
// and registers nothing, so links keep binding to the first.  Close MUST be
// called before the window releases the container: the running-object
// table and every external lock hold references on it, so only Close ends
// its registration and connections.
#pragma once

#include <ole2.h>

#include <functional>
#include <string>

#include "ComPtr.h"
#include "MultiInterfaceObject.h"
#include "PageAddress.h"
#include "PageRenderer.h"
#include "TeletextOleLink.h"
#include "lumiserver.h"

namespace ttx::display {

class CTeletextOleLinkContainer final : public CMultiInterfaceObject<IPersistFile, IOleItemContainer> {
 public:
  // What the page window shows now: the font name and whether it follows
  // newly received subpages, asked for each link the container makes.
  struct WindowStyle {
    std::wstring fontName;
    bool followSubPages = false;
  };
  using StyleQuery = std::function<WindowStyle()>;

  // At reference count 1: creates the empty link file at `linkFilePath`
  // (truncating an old one) and registers in the running-object table.
  // Null when out of memory.
  static CTeletextOleLinkContainer* Create(HWND pageWindow, ITeletextServer* server, bool adviseEnabled,
                                           std::wstring linkFilePath, StyleQuery style);

  // "Data.tt2" in the user's temporary directory.
  static std::wstring DefaultLinkFilePath();

  // A new link for `cells` of `address` (copy and drag), at reference count
  // 1; null when out of memory.
  CTeletextOleLink* MakeLink(const PageAddress& address, CellRange cells);

  // The file moniker of the link file; null before registration.
  IMoniker* FileMoniker() const { return m_fileMoniker.Get(); }
  // This container is the one the running-object table knows.
  bool Registered() const { return m_rotCookie != 0; }

  // Revokes the registration, ends every external connection and lock and
  // releases the server.  Links already bound keep their own server.
  void Close();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;

  // IPersistFile
  STDMETHODIMP GetClassID(CLSID* pClassID) noexcept override;
  STDMETHODIMP IsDirty() noexcept override;
  STDMETHODIMP Load(LPCOLESTR pszFileName, DWORD dwMode) noexcept override;
  STDMETHODIMP Save(LPCOLESTR pszFileName, BOOL fRemember) noexcept override;
  STDMETHODIMP SaveCompleted(LPCOLESTR pszFileName) noexcept override;
  STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName) noexcept override;

  // IOleItemContainer
  STDMETHODIMP ParseDisplayName(IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten,
                                IMoniker** ppmkOut) noexcept override;
  STDMETHODIMP EnumObjects(DWORD grfFlags, IEnumUnknown** ppenum) noexcept override;
  STDMETHODIMP LockContainer(BOOL fLock) noexcept override;
  STDMETHODIMP GetObject(LPOLESTR pszItem, DWORD dwSpeedNeeded, IBindCtx* pbc, REFIID riid,
                         void** ppvObject) noexcept override;
  STDMETHODIMP GetObjectStorage(LPOLESTR pszItem, IBindCtx* pbc, REFIID riid, void** ppvStorage) noexcept override;
  STDMETHODIMP IsRunning(LPOLESTR pszItem) noexcept override;

 private:
  CTeletextOleLinkContainer(HWND pageWindow, ITeletextServer* server, bool adviseEnabled, std::wstring linkFilePath,
                            StyleQuery style);
  ~CTeletextOleLinkContainer() override;

  LinkSource Source() const;
  // Registers under the file moniker unless another object is running
  // under it; any earlier registration of ours is revoked first.
  void RegisterInRunningObjectTable();
  void RevokeRunningObjectTable();

  HWND m_pageWindow;
  ComPtr<ITeletextServer> m_server;
  std::wstring m_linkFilePath;
  ComPtr<IMoniker> m_fileMoniker;
  DWORD m_rotCookie = 0;  // 0: not registered
  StyleQuery m_style;
  bool m_adviseEnabled;
  bool m_closed = false;  // after Close: never registered again
};

}  // namespace ttx::display

// An interface pointer kept in the process's global interface table, so
// that any thread of any apartment can call it: the VBI sink filter keeps
// its notify interface this way, registered on the advising thread and
// called on the graph's streaming thread.
//
// The table is the system's standard global interface table object, one
// per lumivbi in a process: obtained on first use (creating a COM object
// inside DllMain is unsafe, so not at load) and released by
// ReleaseGlobalInterfaceTable, which the module calls when it is unloaded.
// No object of the module may be alive then; DllCanUnloadNow sees to that.
#pragma once

#include <windows.h>
#include <objidl.h>

// The process-wide table, borrowed (not counted): valid until
// ReleaseGlobalInterfaceTable.  Obtained with CoCreateInstance on the first
// call, which MUST come from a thread that has joined an apartment; a
// failure is returned, and the next call tries again.  Any thread.
HRESULT AcquireGlobalInterfaceTable(IGlobalInterfaceTable** table) noexcept;
// Releases the table if it was obtained.  For the module's unload.
void ReleaseGlobalInterfaceTable() noexcept;

// One cookie of the table for an interface T, or none (cookie 0).  Not
// thread-safe: its owner serialises Register, Localize and Revoke.  The
// destructor revokes a cookie still held.
template <class T>
class CGlobalInterfacePtr {
 public:
  CGlobalInterfacePtr() = default;
  ~CGlobalInterfacePtr() { Revoke(); }
  CGlobalInterfacePtr(const CGlobalInterfacePtr&) = delete;
  CGlobalInterfacePtr& operator=(const CGlobalInterfacePtr&) = delete;

  bool IsRegistered() const noexcept { return m_cookie != 0; }

  // Registers `p` (which MUST NOT be null) under T's IID; MUST NOT be called
  // while a cookie is held.  On failure no cookie is held.
  HRESULT Register(T* p) noexcept {
    IGlobalInterfaceTable* table = nullptr;
    HRESULT hr = AcquireGlobalInterfaceTable(&table);
    if (FAILED(hr)) return hr;
    DWORD cookie = 0;
    hr = table->RegisterInterfaceInGlobal(p, __uuidof(T), &cookie);
    if (SUCCEEDED(hr)) m_cookie = cookie;
    return hr;
  }

  // A reference valid on the calling thread, for the caller to release;
  // null on failure.  MUST only be called while a cookie is held.
  HRESULT Localize(T** pp) const noexcept {
    *pp = nullptr;
    IGlobalInterfaceTable* table = nullptr;
    const HRESULT hr = AcquireGlobalInterfaceTable(&table);
    if (FAILED(hr)) return hr;
    return table->GetInterfaceFromGlobal(m_cookie, __uuidof(T), reinterpret_cast<void**>(pp));
  }

  // Revokes the cookie and forgets it, also when the table refuses (a
  // cookie kept then would block every later Register).  S_OK without one.
  HRESULT Revoke() noexcept {
    if (m_cookie == 0) return S_OK;
    const DWORD cookie = m_cookie;
    m_cookie = 0;
    IGlobalInterfaceTable* table = nullptr;
    const HRESULT hr = AcquireGlobalInterfaceTable(&table);
    if (FAILED(hr)) return hr;
    return table->RevokeInterfaceFromGlobal(cookie);
  }

 private:
  DWORD m_cookie = 0;
};

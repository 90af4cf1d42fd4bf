// The module a COM class lives in: its lock count (live objects and
// LockServer calls, read by DllCanUnloadNow and by a hosting program) and
// its own file.
#pragma once

#include <windows.h>

#include <string>

namespace ttx::com {

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// The module (DLL or program) this code is linked into.
HMODULE ThisModule();
// The full path of `module`; empty when it cannot be had.
std::wstring ModulePath(HMODULE module);

// Holds one module lock for its lifetime: a member of every object that
// keeps the module loaded while it exists.
class CModuleLock {
 public:
  CModuleLock() { LockModule(); }
  ~CModuleLock() { UnlockModule(); }
  CModuleLock(const CModuleLock&) = delete;
  CModuleLock& operator=(const CModuleLock&) = delete;
};

// Registers or unregisters the type library held as resource 1 of the file
// at `path`.
HRESULT RegisterTypeLibrary(const std::wstring& path);
HRESULT UnregisterTypeLibrary(const std::wstring& path);

}  // namespace ttx::com

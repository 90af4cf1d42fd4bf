// The entry points of the standard proxy/stub that a COM module compiles
// into itself from the generated proxy files (ENTRY_PREFIX=Prx); the
// module's own entry points hand them what they own.
#pragma once

#include <windows.h>

extern "C" {
BOOL WINAPI PrxDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
HRESULT WINAPI PrxDllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT WINAPI PrxDllCanUnloadNow();
HRESULT WINAPI PrxDllRegisterServer();
HRESULT WINAPI PrxDllUnregisterServer();
}

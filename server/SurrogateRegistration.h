// The server's surrogate registration (ITeletextServer::RegisterSurrogate):
// ties the server class to an AppID, so that COM starts a DLL surrogate for
// clients that create it out of process.
//
// `appClsid` is either an AppID ("{...}"), which is set on the server's
// class (script 109), or the surrogate program's path, in which case the
// server's own AppID {AE77B7F9-B0F6-49b0-8A82-6044B17E585E} is set on the
// class and the AppID keys naming that program as DllSurrogate are written
// (script 108).  With `doRegister` false the same scripts run in removal
// mode.  The scripts are the "REGISTRY" resources of the module this code
// is linked into.
//
// The program's path becomes a registry key name under HKCR\AppID as it is
// given; the key holding a DllSurrogate is conventionally the program's file
// name, so a path with folders gives nested keys.  Callers pass what they
// want the key to be.
#pragma once

#include <windows.h>

#include <string>

// The registrar's HRESULT; E_INVALIDARG, nothing written, for an empty
// `appClsid`.  `module` is passed to the scripts as "Module".
HRESULT RegisterSurrogate(const std::wstring& module, const std::wstring& appClsid, bool doRegister);

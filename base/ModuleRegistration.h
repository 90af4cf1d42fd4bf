// Registration of a COM module's classes: its class scripts ("REGISTRY"
// resources, with the replacement MODULE set to the module's path) and its
// type library (resource 1).
#pragma once

#include <windows.h>

#include <span>

namespace ttx::com {

// Both calls register (`doRegister`) or remove.  Registration stops at the
// first failure and returns it; removal goes through every step, so that one
// missing key does not leave the rest behind, and returns the first failure.
// Removing what is not registered succeeds.

// Runs this module's scripts `scripts` in order.
HRESULT RunModuleScripts(std::span<const UINT> scripts, bool doRegister) noexcept;

// Runs the class scripts `scripts`, then registers or removes the module's
// type library `libid`.
HRESULT RegisterModuleClasses(std::span<const UINT> scripts, REFGUID libid, bool doRegister) noexcept;

}  // namespace ttx::com

// The find PCI device command: the registry's PCI enumeration tree names the
// device's instances, the configuration manager says which one is present and
// gives its configuration information.
//
// Search order: the subkeys of HKEY_LOCAL_MACHINE "ENUM\PCI" in enumeration
// order; of those whose name contains "VEN_vvvv&DEV_dddd" (upper-case hex,
// case-sensitive), each one's instance subkeys in order; the first instance
// whose device node "PCI\<device key>\<instance>" the configuration manager
// locates ends the search.
#pragma once

#include <cstdint>

#include "CommandBuffers.h"
#include "VmmServices.h"

namespace ttx::driver {

// Input words vendor and device (low 16 bits each); answers the 256 bytes of
// enumerator function 0 of the PCI bus.  kResultNotFound when no instance is
// located; the registry error when "ENUM\PCI" cannot be opened; the
// enumerator's error when it fails.  Remembers the device node located in
// `*lastDevNode`.
CommandAnswer FindPciDevice(IVmmServices& vmm, CCommandBuffers& io, uint32_t* lastDevNode);

}  // namespace ttx::driver

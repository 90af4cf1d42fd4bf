// The driver's table of 32 memory descriptors and the allocate and free
// commands over it.  A descriptor records either a block of physically
// contiguous system pages (flags bit 0 set) or a locked range of a client's
// buffer (bit 0 clear), so that free, and the driver's dynamic exit, give
// back exactly what the allocation took.
//
// A descriptor's identity, which the allocate command answers and the free
// command takes back, is a serial number of the allocation times 32 plus the
// descriptor's index in the table: 0 names nothing, and since the driver's
// state is shared by every process that opens it, a stale identity freed
// again must not name a later allocation in the same descriptor.
#pragma once

#include <cstdint>

#include "CommandBuffers.h"
#include "VmmServices.h"

namespace ttx::driver {

// Contiguous blocks lie below 4 GB: physical page numbers below this.
inline constexpr uint32_t kMaxPhysicalPage = 0x100000;

struct MemoryDescriptor {
  bool inUse = false;
  uint32_t handle = 0;     // the block's VMM handle (its linear address); 0 for a locked range
  uint32_t linear = 0;     // the block, or the client's buffer address
  uint32_t flags = 0;      // as the client gave them
  uint32_t pageCount = 0;  // pages allocated or locked
  uint32_t identity = 0;   // what allocate answered for it
};

class CMemoryDescriptors {
 public:
  // Allocate memory: input words client address, size, flags; answers the
  // memory descriptor answer.  kResultNoMemory when every descriptor is in
  // use or the system refuses; nothing is held then.
  CommandAnswer Allocate(IVmmServices& vmm, CCommandBuffers& io);
  // Free memory: input word three names the descriptor; kResultNotFound when
  // no descriptor in use has that identity.
  CommandAnswer Free(IVmmServices& vmm, CCommandBuffers& io);
  // Gives back every block and unlocks every range still held.
  void ReleaseAll(IVmmServices& vmm);

 private:
  struct Request {
    uint32_t address;
    uint32_t size;
    uint32_t flags;
  };

  CommandAnswer AllocateContiguous(IVmmServices& vmm, const Request& request, CCommandBuffers& io);
  CommandAnswer LockRange(IVmmServices& vmm, const Request& request, CCommandBuffers& io);
  MemoryDescriptor* FirstFree();
  void Release(IVmmServices& vmm, MemoryDescriptor& descriptor);
  // A new identity for an allocation in `descriptor`.
  uint32_t NewIdentity(const MemoryDescriptor& descriptor);

  MemoryDescriptor m_table[kMaxDescriptors];
  uint32_t m_serial = 0;  // of the latest allocation
};

}  // namespace ttx::driver

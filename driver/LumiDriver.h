// lumidrv: the hardware access driver's control procedure and command set,
// over the VMM services of IVmmServices.  User-mode capture libraries open
// the driver and use its DeviceIoControl commands (LumiDrvCommands.h) for
// port I/O, PCI device lookup, physically contiguous or locked memory, and
// one window of physical memory.
//
// Lifecycle: the state (memory descriptors, last PCI device node, mapped
// window) is created in the VMM heap at Sys_Dynamic_Device_Init and given
// back at Sys_Dynamic_Device_Exit, which first frees every block and unlocks
// every range still held.  One state serves every handle and process that
// has the driver open.
//
// The driver keeps no lock: each message runs to completion on the caller's
// thread, one at a time, as the system delivers them.
//
// Caller buffers: a command whose input holds fewer words than it reads
// answers kResultBadInput, one whose output cannot hold its answer
// kResultBufferTooSmall; neither does anything.  A command that fails
// reports 0 bytes and leaves the output untouched.
#pragma once

#include <cstdint>

#include "CommandBuffers.h"
#include "LumiDrvCommands.h"
#include "VmmServices.h"

namespace ttx::driver {

class CLumiDriver {
 public:
  // `vmm` MUST outlive the driver.
  explicit CLumiDriver(IVmmServices& vmm) : m_vmm(vmm) {}
  // Gives back what a missing Sys_Dynamic_Device_Exit would have.
  ~CLumiDriver();
  CLumiDriver(const CLumiDriver&) = delete;
  CLumiDriver& operator=(const CLumiDriver&) = delete;

  // The control procedure.  0 means success (carry clear).  W32_DeviceIoControl
  // answers the command's result, a Windows error number, and stores its byte
  // count through `params->lpcbBytesReturned`; Sys_Dynamic_Device_Init
  // answers kResultNoMemory when the state cannot be allocated.  `params` is
  // read only for W32_DeviceIoControl.
  uint32_t Control(uint32_t message, const DIOCParams* params);

 private:
  struct DriverState;

  uint32_t DynamicInit();
  void DynamicExit();
  uint32_t DeviceIoControl(const DIOCParams& params);
  CommandAnswer Dispatch(uint32_t code, CCommandBuffers& io);

  CommandAnswer ReadPort(CCommandBuffers& io, AccessWidth width);
  CommandAnswer WritePort(CCommandBuffers& io, AccessWidth width);
  CommandAnswer MapPhysical(CCommandBuffers& io);
  CommandAnswer Unmap();
  CommandAnswer ReadWindow(CCommandBuffers& io, AccessWidth width);
  CommandAnswer WriteWindow(CCommandBuffers& io, AccessWidth width);
  // The linear address of [offset, offset + width) in the window; false
  // when nothing is mapped or the access does not lie wholly inside it.
  bool WindowAddress(uint32_t offset, AccessWidth width, uint32_t* linear) const;

  IVmmServices& m_vmm;
  DriverState* m_state = nullptr;  // in the VMM heap, from dynamic init to dynamic exit
};

}  // namespace ttx::driver

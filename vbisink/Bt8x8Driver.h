// CBt8x8Driver: one opened Bt8x8 VBI driver and the five commands the Bt8x8
// packet source sends it (Bt8x8Commands.h), each as one device control.
//
// The driver handle is opened when the object is made, from
// "\\.\BT848VBI.386" or else "\\.\BTVBI.386", and closed when it goes; when
// neither could be opened every command answers kResultFailed (read packets:
// no packets) without calling a driver.  Whatever a driver writes or claims,
// nothing is read or written outside the caller's frame and the answer block.
//
// Not thread-safe: one thread at a time (the source's worker).
#pragma once

#include <windows.h>

#include <cstdint>

#include "Bt8x8Commands.h"
#include "VbiDriverAccess.h"

class CBt8x8Driver {
 public:
  // `access` MUST outlive the object.
  explicit CBt8x8Driver(IVbiDriverAccess& access) noexcept;
  ~CBt8x8Driver();
  CBt8x8Driver(const CBt8x8Driver&) = delete;
  CBt8x8Driver& operator=(const CBt8x8Driver&) = delete;

  // The result word of each command; kResultFailed also when no driver is
  // open or the call itself fails.
  uint32_t Open() noexcept;
  uint32_t Close() noexcept;
  uint32_t StartCapture() noexcept;
  uint32_t StopCapture() noexcept;

  // Read packets for up to kMaxPackets into `frame`, which holds that many.
  // Returns the number of packets copied, min(claimed, kMaxPackets), and sets
  // `status` and `extra` from the answer; returns 0 and leaves both as they
  // are when no driver is open, the answer block cannot be allocated, the
  // call fails or the answer's result is not kResultOk.
  uint32_t ReadPackets(BYTE (*frame)[ttx::bt8x8::kPacketSize], uint32_t& status, uint32_t& extra) noexcept;

 private:
  // A command without input that answers a result word.
  uint32_t Command(uint32_t code) noexcept;

  IVbiDriverAccess& m_access;
  HANDLE m_device;  // INVALID_HANDLE_VALUE when no driver could be opened
};

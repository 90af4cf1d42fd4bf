// The commands of a Bt8x8 VBI driver (see Bt8x8Driver.h).
#include "Bt8x8Driver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using namespace ttx::bt8x8;

namespace {

// Tries the Bt848 driver first and falls back to the other name only when that open fails; the
// second result, valid or not, becomes m_device.
HANDLE OpenEitherDriver(IVbiDriverAccess& access) noexcept {
  const HANDLE device = access.Open(kBt848DriverName);
  if (device != INVALID_HANDLE_VALUE) return device;
  return access.Open(kBtVbiDriverName);
}

}  // namespace

CBt8x8Driver::CBt8x8Driver(IVbiDriverAccess& access) noexcept
    : m_access(access), m_device(OpenEitherDriver(access)) {}

// Only a handle that actually opened is closed, so an object whose drivers were both missing never
// calls Close.
CBt8x8Driver::~CBt8x8Driver() {
  if (m_device != INVALID_HANDLE_VALUE) m_access.Close(m_device);
}

uint32_t CBt8x8Driver::Open() noexcept {
  if (m_device == INVALID_HANDLE_VALUE) return kResultFailed;
  // Preset to failure, so a call that succeeds without writing its result word still reads as
  // kResultFailed.
  uint32_t result = kResultFailed;
  if (!m_access.Control(m_device, kCmdOpen, kOpenWords, sizeof kOpenWords, &result, sizeof result)) {
    return kResultFailed;
  }
  return result;
}

uint32_t CBt8x8Driver::Close() noexcept { return Command(kCmdClose); }
uint32_t CBt8x8Driver::StartCapture() noexcept { return Command(kCmdStartCapture); }
uint32_t CBt8x8Driver::StopCapture() noexcept { return Command(kCmdStopCapture); }

uint32_t CBt8x8Driver::Command(uint32_t code) noexcept {
  if (m_device == INVALID_HANDLE_VALUE) return kResultFailed;
  uint32_t result = kResultFailed;
  if (!m_access.Control(m_device, code, nullptr, 0, &result, sizeof result)) return kResultFailed;
  return result;
}

uint32_t CBt8x8Driver::ReadPackets(BYTE (*frame)[kPacketSize], uint32_t& status, uint32_t& extra) noexcept {
  if (m_device == INVALID_HANDLE_VALUE) return 0;
  // A fresh, zeroed block per read: packets a driver claims but does not
  // write come out as zeros, never as stale bytes.
  constexpr size_t kBlockSize = ReadBlockSize(kMaxPackets);
  // The trailing () value-initialises the bytes to zero.
  const std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kBlockSize]());
  if (!block) return 0;
  const uint32_t maximum = kMaxPackets;
  // Announces only kReadOutputSize bytes but passes the whole block of ReadBlockSize(900), 20 + 42
  // × 900 = 37820 bytes, since the driver writes packets past the announced size.
  if (!m_access.Control(m_device, kCmdReadPackets, &maximum, sizeof maximum, block.get(), kReadOutputSize)) return 0;
  ReadAnswerHeader answer;
  std::memcpy(&answer, block.get(), sizeof answer);
  if (answer.result != kResultOk) return 0;
  status = answer.status;
  extra = answer.extra;
  // The claim is the driver's; the block and the frame hold kMaxPackets.
  const uint32_t count = std::min(answer.count, kMaxPackets);
  static_assert(kPacketsOffset + kPacketSize * kMaxPackets <= kBlockSize);
  std::memcpy(frame, block.get() + kPacketsOffset, count * kPacketSize);
  return count;
}

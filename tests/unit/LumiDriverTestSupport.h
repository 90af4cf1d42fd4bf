// The driver's test fixture: lumidrv loaded (Sys_Dynamic_Device_Init) on a
// simulated VMM, and DeviceIoControl-shaped calls whose output buffers are
// poisoned and guarded, so that "untouched" and "nothing beyond the buffer"
// are provable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LumiDriver.h"
#include "SimulatedVmm.h"

namespace ttxtest {

inline constexpr uint8_t kPoison = 0xA5;
inline constexpr uint32_t kGuardBytes = 16;
inline constexpr uint32_t kUnsetCount = 0xDEADBEEF;

// The input block: little-endian 32-bit words.
inline std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
  return bytes;
}

struct Reply {
  uint32_t result = 0;
  uint32_t bytes = 0;         // the byte count the driver reported
  std::vector<uint8_t> out;   // the output buffer (without its guard)

  uint32_t Word(size_t offset) const {
    return uint32_t{out.at(offset)} | uint32_t{out.at(offset + 1)} << 8 | uint32_t{out.at(offset + 2)} << 16 |
           uint32_t{out.at(offset + 3)} << 24;
  }
  bool Untouched() const {
    for (uint8_t byte : out) {
      if (byte != kPoison) return false;
    }
    return true;
  }
};

class LumiDriverTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(driver.Control(ttx::driver::kSysDynamicDeviceInit, nullptr), 0u); }
  void TearDown() override { EXPECT_EQ(vmm.Faults(), 0u) << "the driver misused the VMM"; }

  // One W32_DeviceIoControl with `input` and an output buffer of `outSize`
  // poisoned bytes followed by a guard that must stay poisoned.
  Reply Call(uint32_t code, const std::vector<uint8_t>& input, uint32_t outSize = 512) {
    return CallOn(driver, code, input, outSize);
  }
  Reply CallOn(ttx::driver::CLumiDriver& target, uint32_t code, const std::vector<uint8_t>& input,
               uint32_t outSize = 512) {
    std::vector<uint8_t> out(outSize + kGuardBytes, kPoison);
    Reply reply;
    reply.bytes = kUnsetCount;
    ttx::driver::DIOCParams params;
    params.dwIoControlCode = code;
    params.lpvInBuffer = input.empty() ? nullptr : input.data();
    params.cbInBuffer = static_cast<uint32_t>(input.size());
    params.lpvOutBuffer = out.data();
    params.cbOutBuffer = outSize;
    params.lpcbBytesReturned = &reply.bytes;
    reply.result = target.Control(ttx::driver::kW32DeviceIoControl, &params);
    for (uint32_t i = outSize; i < out.size(); ++i) {
      EXPECT_EQ(out[i], kPoison) << "code 0x" << std::hex << code << " wrote past its output at byte " << std::dec
                                 << i;
    }
    out.resize(outSize);
    reply.out = out;
    return reply;
  }

  // Allocate memory; the answer's descriptor is Word(8).
  Reply Allocate(uint32_t address, uint32_t size, uint32_t flags) {
    return Call(ttx::driver::kIoctlAllocateMemory, Words({address, size, flags}));
  }
  Reply Free(uint32_t descriptor) { return Call(ttx::driver::kIoctlFreeMemory, Words({0, 0, descriptor})); }
  // Maps `count` client pages from `linearPage` on, to physical pages far
  // apart and in falling order, so each entry's address is its own.
  std::vector<uint32_t> MapClientPages(uint32_t linearPage, uint32_t count) {
    std::vector<uint32_t> physical;
    for (uint32_t i = 0; i < count; ++i) {
      physical.push_back(0x8000 - 0x10 * i);
      vmm.MapPage(linearPage + i, physical.back());
    }
    return physical;
  }

  ttx::driver::CSimulatedVmm vmm;
  ttx::driver::CLumiDriver driver{vmm};
};

}  // namespace ttxtest

// lumidrv's control procedure and command dispatch (see LumiDriver.h); the
// port and window commands live here, memory and PCI in their own units.
#include "LumiDriver.h"

#include <new>
#include <type_traits>

#include "MemoryDescriptors.h"
#include "PciSearch.h"

namespace ttx::driver {

struct CLumiDriver::DriverState {
  CMemoryDescriptors memory;
  uint32_t lastPciDevNode = 0;
  uint32_t windowLinear = 0;  // 0 while nothing is mapped
  uint32_t windowSize = 0;
};

namespace {

uint32_t WidthMask(AccessWidth width) {
  return width == AccessWidth::Dword ? 0xFFFFFFFFu : (1u << (8 * static_cast<uint32_t>(width))) - 1;
}

// A read's answer: the value in a 32-bit word, the width as the byte count.
CommandAnswer AnswerValue(CCommandBuffers& io, uint32_t value, AccessWidth width) {
  io.PutWord(0, value);
  return Answered(static_cast<uint32_t>(width));
}

}  // namespace

CLumiDriver::~CLumiDriver() { DynamicExit(); }

uint32_t CLumiDriver::Control(uint32_t message, const DIOCParams* params) {
  switch (message) {
    case kSysDynamicDeviceInit:
      return DynamicInit();
    case kSysDynamicDeviceExit:
      DynamicExit();
      return kResultSuccess;
    case kW32DeviceIoControl:
      return params ? DeviceIoControl(*params) : kResultBadInput;
    default:  // Init_Complete and everything else
      return kResultSuccess;
  }
}

uint32_t CLumiDriver::DynamicInit() {
  // The state lives in memory of the VMM heap and is dropped with it.
  static_assert(std::is_trivially_destructible_v<DriverState>);
  if (m_state) return kResultSuccess;
  void* block = m_vmm.HeapAllocate(sizeof(DriverState));
  if (!block) return kResultNoMemory;
  m_state = new (block) DriverState{};
  return kResultSuccess;
}

void CLumiDriver::DynamicExit() {
  if (!m_state) return;
  m_state->memory.ReleaseAll(m_vmm);
  m_vmm.HeapFree(m_state);
  m_state = nullptr;
}

uint32_t CLumiDriver::DeviceIoControl(const DIOCParams& params) {
  CCommandBuffers io(params);
  CommandAnswer answer;
  if (params.dwIoControlCode == kDiocOpen || params.dwIoControlCode == kDiocCloseHandle) {
    answer = Answered(0);  // handles share the one state: nothing to do
  } else if (!m_state) {
    answer = Failed(kResultNotReady);
  } else {
    answer = Dispatch(params.dwIoControlCode, io);
  }
  if (params.lpcbBytesReturned) *params.lpcbBytesReturned = answer.bytes;
  return answer.result;
}

CommandAnswer CLumiDriver::Dispatch(uint32_t code, CCommandBuffers& io) {
  switch (code) {
    case kIoctlReadPortByte: return ReadPort(io, AccessWidth::Byte);
    case kIoctlReadPortWord: return ReadPort(io, AccessWidth::Word);
    case kIoctlReadPortDword: return ReadPort(io, AccessWidth::Dword);
    case kIoctlWritePortByte: return WritePort(io, AccessWidth::Byte);
    case kIoctlWritePortWord: return WritePort(io, AccessWidth::Word);
    case kIoctlWritePortDword: return WritePort(io, AccessWidth::Dword);
    case kIoctlFindPciDevice: return FindPciDevice(m_vmm, io, &m_state->lastPciDevNode);
    case kIoctlAllocateMemory: return m_state->memory.Allocate(m_vmm, io);
    case kIoctlFreeMemory: return m_state->memory.Free(m_vmm, io);
    case kIoctlMapPhysical: return MapPhysical(io);
    case kIoctlUnmap: return Unmap();
    case kIoctlReadWindowDword: return ReadWindow(io, AccessWidth::Dword);
    case kIoctlWriteWindowDword: return WriteWindow(io, AccessWidth::Dword);
    case kIoctlReadWindowWord: return ReadWindow(io, AccessWidth::Word);
    case kIoctlWriteWindowWord: return WriteWindow(io, AccessWidth::Word);
    case kIoctlReadWindowByte: return ReadWindow(io, AccessWidth::Byte);
    case kIoctlWriteWindowByte: return WriteWindow(io, AccessWidth::Byte);
    default: return Answered(0);  // unknown codes do nothing and succeed
  }
}

CommandAnswer CLumiDriver::ReadPort(CCommandBuffers& io, AccessWidth width) {
  uint32_t port = 0;
  if (!io.ReadInput(1, &port)) return Failed(kResultBadInput);
  if (!io.OutputHolds(4)) return Failed(kResultBufferTooSmall);
  return AnswerValue(io, m_vmm.PortIn(static_cast<uint16_t>(port), width), width);
}

CommandAnswer CLumiDriver::WritePort(CCommandBuffers& io, AccessWidth width) {
  uint32_t words[2];
  if (!io.ReadInput(2, words)) return Failed(kResultBadInput);
  m_vmm.PortOut(static_cast<uint16_t>(words[0]), width, words[1] & WidthMask(width));
  return Answered(0);
}

CommandAnswer CLumiDriver::MapPhysical(CCommandBuffers& io) {
  uint32_t words[2];
  if (!io.ReadInput(2, words)) return Failed(kResultBadInput);
  if (!io.OutputHolds(4)) return Failed(kResultBufferTooSmall);
  if (m_state->windowLinear == 0) {
    const uint32_t physical = words[0];
    const uint32_t size = words[1];
    // A range that wraps around the physical address space is refused as
    // the system would refuse it, without asking.
    const bool wraps = uint64_t{physical} + size > (uint64_t{1} << 32);
    const uint32_t linear = wraps ? kMapFailed : m_vmm.MapPhysToLinear(physical, size);
    if (linear == kMapFailed) {
      io.PutWord(0, kMapRefused);
      return Answered(4);
    }
    m_state->windowLinear = linear;
    m_state->windowSize = size;
  }
  io.PutWord(0, m_state->windowLinear);
  return Answered(4);
}

CommandAnswer CLumiDriver::Unmap() {
  // The system keeps the mapping; the driver only forgets it.
  m_state->windowLinear = 0;
  m_state->windowSize = 0;
  return Answered(0);
}

bool CLumiDriver::WindowAddress(uint32_t offset, AccessWidth width, uint32_t* linear) const {
  if (m_state->windowLinear == 0) return false;
  if (uint64_t{offset} + static_cast<uint32_t>(width) > m_state->windowSize) return false;
  *linear = m_state->windowLinear + offset;
  return true;
}

// Without a window, or beyond it, window commands do nothing and succeed
// with no bytes.
CommandAnswer CLumiDriver::ReadWindow(CCommandBuffers& io, AccessWidth width) {
  uint32_t offset = 0;
  if (!io.ReadInput(1, &offset)) return Failed(kResultBadInput);
  uint32_t linear = 0;
  if (!WindowAddress(offset, width, &linear)) return Answered(0);
  if (!io.OutputHolds(4)) return Failed(kResultBufferTooSmall);
  return AnswerValue(io, m_vmm.ReadLinear(linear, width), width);
}

CommandAnswer CLumiDriver::WriteWindow(CCommandBuffers& io, AccessWidth width) {
  uint32_t words[2];
  if (!io.ReadInput(2, words)) return Failed(kResultBadInput);
  uint32_t linear = 0;
  if (WindowAddress(words[0], width, &linear)) m_vmm.WriteLinear(linear, width, words[1] & WidthMask(width));
  return Answered(0);
}

}  // namespace ttx::driver

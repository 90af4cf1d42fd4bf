// The contract of lumidrv with the user-mode programs that open it: the
// device descriptor block, the control messages it answers, the
// DeviceIoControl command codes, their input block and the memory descriptor
// answer, and the results.  Portable, no <windows.h>.
//
// Input block: three little-endian 32-bit words; a command reads only the
// words it needs.
//   +0 first   port (low 16 bits), PCI vendor (low 16 bits), client buffer
//              address, physical address, or offset into the mapped window
//   +4 second  value to write, PCI device (low 16 bits), or size in bytes
//   +8 third   allocation flags, or the descriptor to free
// Reads answer a 32-bit word (the value zero-extended) and report the
// access width as their byte count.
//
// Memory descriptor answer (allocate): 20 bytes, then E page list entries.
//   +0 size as requested, +4 E, +8 descriptor (passed back to free),
//   +12 flags as requested, +16 linear address,
//   +20 E x {32-bit length in bytes, 32-bit physical address}, in address order.
#pragma once

#include <cstdint>

namespace ttx::driver {

// ---- Device descriptor block ------------------------------------------------
// The module's first export, named after the device ("LUMIDRV_DDB").  Only
// the fields that say something are kept: the block declares no V86 or
// protected-mode API and no services.
struct DeviceDescriptorBlock {
  char name[8];         // blank padded, not terminated
  uint16_t deviceId;    // UNDEFINED_DEVICE_ID
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint32_t initOrder;   // UNDEFINED_INIT_ORDER
  uint32_t serviceCount;
};

inline constexpr DeviceDescriptorBlock kLumiDrvDdb = {
    {'L', 'U', 'M', 'I', 'D', 'R', 'V', ' '}, 0, 1, 0, 0x80000000u, 0};
inline constexpr char kLumiDrvDdbExport[] = "LUMIDRV_DDB";
inline constexpr char kLumiDrvModuleName[] = "QORDRV";
// Clients open the driver with CreateFile on this name (FILE_FLAG_DELETE_ON_CLOSE),
// which loads it; closing the last handle unloads it.
inline constexpr char kLumiDrvFileName[] = "\\\\.\\LUMIDRV.VXD";

// ---- Control messages ---------------------------------------------------------
inline constexpr uint32_t kInitComplete = 0x0002;           // Init_Complete
inline constexpr uint32_t kSysDynamicDeviceInit = 0x001B;   // Sys_Dynamic_Device_Init
inline constexpr uint32_t kSysDynamicDeviceExit = 0x001C;   // Sys_Dynamic_Device_Exit
inline constexpr uint32_t kW32DeviceIoControl = 0x0023;     // W32_DeviceIoControl

// What W32_DeviceIoControl carries: the caller's DeviceIoControl arguments.
// The buffers are the caller's; a null buffer counts as one of size 0.
struct DIOCParams {
  uint32_t dwIoControlCode = 0;
  const void* lpvInBuffer = nullptr;
  uint32_t cbInBuffer = 0;
  void* lpvOutBuffer = nullptr;
  uint32_t cbOutBuffer = 0;
  uint32_t* lpcbBytesReturned = nullptr;  // may be null
};

// ---- Commands (device type 0x8002) --------------------------------------------
inline constexpr uint32_t kDiocOpen = 0x00000000;          // DIOC_OPEN (DIOC_GETVERSION)
inline constexpr uint32_t kDiocCloseHandle = 0xFFFFFFFF;   // DIOC_CLOSEHANDLE

inline constexpr uint32_t kIoctlReadPortByte = 0x80022006;
inline constexpr uint32_t kIoctlReadPortWord = 0x8002200A;
inline constexpr uint32_t kIoctlReadPortDword = 0x8002200E;
inline constexpr uint32_t kIoctlWritePortByte = 0x80022011;
inline constexpr uint32_t kIoctlWritePortWord = 0x80022015;
inline constexpr uint32_t kIoctlWritePortDword = 0x80022019;
inline constexpr uint32_t kIoctlFindPciDevice = 0x8002201E;
inline constexpr uint32_t kIoctlAllocateMemory = 0x80022020;
inline constexpr uint32_t kIoctlFreeMemory = 0x80022025;
inline constexpr uint32_t kIoctlMapPhysical = 0x80022028;
inline constexpr uint32_t kIoctlUnmap = 0x8002202C;
inline constexpr uint32_t kIoctlReadWindowDword = 0x80022032;
inline constexpr uint32_t kIoctlWriteWindowDword = 0x80022035;
inline constexpr uint32_t kIoctlReadWindowWord = 0x8002203A;
inline constexpr uint32_t kIoctlWriteWindowWord = 0x8002203D;
inline constexpr uint32_t kIoctlReadWindowByte = 0x80022042;
inline constexpr uint32_t kIoctlWriteWindowByte = 0x80022045;

inline constexpr uint32_t kInputWords = 3;
inline constexpr uint32_t kPciInfoSize = 256;      // find PCI device's answer
inline constexpr uint32_t kMemoryAnswerSize = 20;  // before the page list
inline constexpr uint32_t kPageEntrySize = 8;
inline constexpr uint32_t kMaxDescriptors = 32;
inline constexpr uint32_t kAllocateContiguous = 0x1;  // flags bit 0; clear: lock the client's buffer

// ---- Results (Windows error numbers) -------------------------------------------
inline constexpr uint32_t kResultSuccess = 0;
inline constexpr uint32_t kResultNotFound = 5;            // ERROR_ACCESS_DENIED: no such PCI device or descriptor
inline constexpr uint32_t kResultNoMemory = 8;            // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t kResultNotReady = 21;           // ERROR_NOT_READY: no driver state
inline constexpr uint32_t kResultBadInput = 87;           // ERROR_INVALID_PARAMETER: input shorter than the words used
inline constexpr uint32_t kResultBufferTooSmall = 122;    // ERROR_INSUFFICIENT_BUFFER: output shorter than the answer

// What map physical memory answers when the system refuses.
inline constexpr uint32_t kMapRefused = 0xFFFFFFFF;

}  // namespace ttx::driver

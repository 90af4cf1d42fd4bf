// The Windows 9x virtual machine manager services that the hardware access
// driver runs on: its heap, page allocation and locking, the page tables,
// physical-to-linear mapping, I/O ports, linear memory, the registry and the
// configuration manager.  The real driver binds each method to the VMM or VxD
// service of the same purpose; the tests bind them to CSimulatedVmm
// (driver/sim/).
//
// Addresses are 32-bit numbers of the original platform's address spaces
// (linear and physical), never host pointers; only the heap hands out host
// memory, because the driver keeps its own state there.  Results are the
// platform's numbers: Windows error numbers for the registry, CONFIGRET values
// for the configuration manager.  Portable, no <windows.h>.
#pragma once

#include <cstdint>
#include <string>

namespace ttx::driver {

inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kPageShift = 12;

// Width of one port or memory access, in bytes.
enum class AccessWidth : uint8_t { Byte = 1, Word = 2, Dword = 4 };

// Configuration manager results the driver tells apart.
inline constexpr uint32_t kCrSuccess = 0x00;         // CR_SUCCESS
inline constexpr uint32_t kCrNoSuchDevNode = 0x0D;   // CR_NO_SUCH_DEVNODE
inline constexpr uint32_t kCrFailure = 0x13;         // CR_FAILURE

// Registry results.
inline constexpr uint32_t kRegSuccess = 0;           // ERROR_SUCCESS
inline constexpr uint32_t kRegFileNotFound = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kRegNoMoreItems = 259;     // ERROR_NO_MORE_ITEMS

// What MapPhysToLinear answers when it refuses.
inline constexpr uint32_t kMapFailed = 0xFFFFFFFF;

// A block of physically contiguous system pages.
struct ContiguousBlock {
  uint32_t handle = 0;    // for PageFree; for system pages it equals `linear`
  uint32_t linear = 0;    // linear address of the first page
  uint32_t physical = 0;  // physical address of the first page
};

class IVmmServices {
 public:
  virtual ~IVmmServices() = default;

  // ---- Heap --------------------------------------------------------------
  // `bytes` of zeroed fixed memory, suitably aligned for any object; nullptr
  // when the heap is exhausted.
  virtual void* HeapAllocate(uint32_t bytes) = 0;
  virtual void HeapFree(void* block) = 0;

  // ---- Pages -------------------------------------------------------------
  // `pageCount` system pages that are fixed, aligned on a page and physically
  // contiguous, every one with a physical page number below
  // `maxPhysicalPage`.  false (and nothing allocated) when the system has no
  // such block, or when `pageCount` is 0.
  virtual bool PageAllocateContiguous(uint32_t pageCount, uint32_t maxPhysicalPage, ContiguousBlock* block) = 0;
  // Frees a block of PageAllocateContiguous by its handle.
  virtual void PageFree(uint32_t handle) = 0;

  // Locks the linear pages [firstPage, firstPage + pageCount) in memory.
  // false (and nothing locked) when one of them cannot be locked.  Locks
  // nest: each lock needs its own unlock.
  virtual bool LinPageLock(uint32_t firstPage, uint32_t pageCount) = 0;
  virtual void LinPageUnlock(uint32_t firstPage, uint32_t pageCount) = 0;

  // The physical address of linear page `linearPage` (page aligned), read
  // from the page tables.  false when the entry cannot be read or the page
  // is not present.
  virtual bool PagePhysicalAddress(uint32_t linearPage, uint32_t* physical) = 0;

  // Maps [physical, physical + bytes) into the system's linear address space
  // and answers the linear address of `physical`; kMapFailed when it refuses.
  // Mappings are never undone.
  virtual uint32_t MapPhysToLinear(uint32_t physical, uint32_t bytes) = 0;

  // ---- I/O ports and linear memory ---------------------------------------
  // Reads answer the value zero-extended; writes take the low `width` bytes
  // of `value`.  Linear accesses MUST lie in memory the driver mapped.
  virtual uint32_t PortIn(uint16_t port, AccessWidth width) = 0;
  virtual void PortOut(uint16_t port, AccessWidth width, uint32_t value) = 0;
  virtual uint32_t ReadLinear(uint32_t linear, AccessWidth width) = 0;
  virtual void WriteLinear(uint32_t linear, AccessWidth width, uint32_t value) = 0;

  // ---- Registry, under HKEY_LOCAL_MACHINE --------------------------------
  // Opens `path` (backslash-separated, relative to HKEY_LOCAL_MACHINE).
  // kRegSuccess with `*key` set, or a Windows error.
  virtual uint32_t RegOpenKey(const std::string& path, uint32_t* key) = 0;
  // The name of subkey `index` of `key`; kRegNoMoreItems past the last.
  virtual uint32_t RegEnumKey(uint32_t key, uint32_t index, std::string* name) = 0;
  virtual void RegCloseKey(uint32_t key) = 0;

  // ---- Configuration manager ---------------------------------------------
  // Normal locate: finds the device node of `deviceId` only when its device
  // is present.  kCrSuccess with `*devNode` set, or a CONFIGRET error.
  virtual uint32_t CmLocateDevNode(const std::string& deviceId, uint32_t* devNode) = 0;
  // Calls enumerator function `function` of the bus that enumerated
  // `devNode`, which fills up to `size` bytes of `buffer`.  Its CONFIGRET.
  virtual uint32_t CmCallEnumeratorFunction(uint32_t devNode, uint32_t function, uint32_t refData, uint8_t* buffer,
                                            uint32_t size, uint32_t flags) = 0;
};

}  // namespace ttx::driver

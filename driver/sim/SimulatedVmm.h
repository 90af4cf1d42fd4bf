// A simulated Windows 9x VMM for the driver's tests: a heap, physical memory
// with page tables, contiguous system pages, page locks, physical-to-linear
// mappings, an I/O port space, a registry under HKEY_LOCAL_MACHINE and a
// configuration manager with its PCI enumerator.  Each service can be made
// to fail, and the simulation records what the driver asked for, so tests
// can check both the driver's answers and what it did to the system.
//
// Address spaces: contiguous blocks come from physical pages 0x1000 upward
// (16 MB) and linear pages 0xC1000 upward; mapped windows get linear pages
// 0xD0000 upward; client buffers are the pages a test maps with MapPage.
// Memory reads as zero until written.
//
// Misuse that would crash or corrupt a real system (touching unmapped
// linear memory, unlocking what is not locked, freeing an unknown block or
// heap block, using an unknown registry key) is counted in Faults() and
// otherwise ignored, so a test can assert that none happened.
//
// Registry key names compare exactly (the real registry ignores case; the
// driver only opens names it built from enumerated ones).  Test code only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VmmServices.h"

namespace ttx::driver {

class CSimulatedVmm final : public IVmmServices {
 public:
  struct AllocationRequest {
    uint32_t pageCount;
    uint32_t maxPhysicalPage;
  };
  struct MapRequest {
    uint32_t physical;
    uint32_t bytes;
  };
  struct PortAccess {
    bool write;
    uint16_t port;
    AccessWidth width;
    uint32_t value;
    bool operator==(const PortAccess&) const = default;
  };
  struct EnumeratorCall {
    uint32_t devNode;
    uint32_t function;
    uint32_t refData;
    uint32_t size;
    uint32_t flags;
    bool operator==(const EnumeratorCall&) const = default;
  };
  using PciInfo = std::array<uint8_t, 256>;

  CSimulatedVmm() = default;
  ~CSimulatedVmm() override = default;
  CSimulatedVmm(const CSimulatedVmm&) = delete;
  CSimulatedVmm& operator=(const CSimulatedVmm&) = delete;

  // ---- Set-up and failures -------------------------------------------------
  void SetHeapFails(bool fails) { m_heapFails = fails; }
  void SetAllocationFails(bool fails) { m_allocationFails = fails; }
  void SetLockFails(bool fails) { m_lockFails = fails; }
  void SetMapFails(bool fails) { m_mapFails = fails; }
  // Maps linear page `linearPage` to physical page `physicalPage`.
  void MapPage(uint32_t linearPage, uint32_t physicalPage) { m_pageTable[linearPage] = physicalPage; }
  // The page-table entry of `linearPage` can no longer be read.
  void BreakPageTableEntry(uint32_t linearPage) { m_brokenEntries.insert(linearPage); }
  void WritePhysical(uint32_t physical, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> ReadPhysical(uint32_t physical, uint32_t count) const;
  // What the port answers to reads of any width (its low bytes).
  void SetPortValue(uint16_t port, uint32_t value) { m_ports[port] = value; }

  // Adds `path` and the keys above it, each after its existing siblings.
  void AddRegistryKey(const std::string& path);
  // Opening `path` answers `error`.
  void FailRegistryOpen(const std::string& path, uint32_t error) { m_openErrors[path] = error; }
  // A device node with identifier `deviceId`; answers its handle.
  uint32_t AddDevNode(const std::string& deviceId, bool present);
  // Registry key "ENUM\PCI\<deviceKey>\<instance>" and device node
  // "PCI\<deviceKey>\<instance>"; answers the device node.
  uint32_t AddPciDevice(const std::string& deviceKey, const std::string& instance, bool present);
  void SetDeviceInfo(uint32_t devNode, const PciInfo& info);
  // Every enumerator call answers `result` (and fills nothing unless it is
  // kCrSuccess).
  void SetEnumeratorResult(uint32_t result) { m_enumeratorResult = result; }

  // ---- What happened -------------------------------------------------------
  uint32_t Faults() const { return m_faults; }
  size_t HeapBlocks() const { return m_heap.size(); }
  size_t ContiguousBlocks() const { return m_blocks.size(); }
  // Lock count of one page, and the sum over all pages.
  uint32_t LockCount(uint32_t linearPage) const;
  uint32_t TotalLocks() const;
  size_t OpenRegistryKeys() const { return m_openKeys.size(); }
  const std::vector<AllocationRequest>& AllocationRequests() const { return m_allocationRequests; }
  const std::vector<MapRequest>& MapRequests() const { return m_mapRequests; }
  const std::vector<PortAccess>& PortAccesses() const { return m_portAccesses; }
  const std::vector<std::string>& OpenedKeys() const { return m_openedPaths; }
  const std::vector<std::string>& LocatedIds() const { return m_locatedIds; }
  const std::vector<EnumeratorCall>& EnumeratorCalls() const { return m_enumeratorCalls; }

  // ---- IVmmServices ----------------------------------------------------------
  void* HeapAllocate(uint32_t bytes) override;
  void HeapFree(void* block) override;
  bool PageAllocateContiguous(uint32_t pageCount, uint32_t maxPhysicalPage, ContiguousBlock* block) override;
  void PageFree(uint32_t handle) override;
  bool LinPageLock(uint32_t firstPage, uint32_t pageCount) override;
  void LinPageUnlock(uint32_t firstPage, uint32_t pageCount) override;
  bool PagePhysicalAddress(uint32_t linearPage, uint32_t* physical) override;
  uint32_t MapPhysToLinear(uint32_t physical, uint32_t bytes) override;
  uint32_t PortIn(uint16_t port, AccessWidth width) override;
  void PortOut(uint16_t port, AccessWidth width, uint32_t value) override;
  uint32_t ReadLinear(uint32_t linear, AccessWidth width) override;
  void WriteLinear(uint32_t linear, AccessWidth width, uint32_t value) override;
  uint32_t RegOpenKey(const std::string& path, uint32_t* key) override;
  uint32_t RegEnumKey(uint32_t key, uint32_t index, std::string* name) override;
  void RegCloseKey(uint32_t key) override;
  uint32_t CmLocateDevNode(const std::string& deviceId, uint32_t* devNode) override;
  uint32_t CmCallEnumeratorFunction(uint32_t devNode, uint32_t function, uint32_t refData, uint8_t* buffer,
                                    uint32_t size, uint32_t flags) override;

 private:
  using Page = std::array<uint8_t, kPageSize>;
  struct Block {
    uint32_t firstPage;  // linear
    uint32_t pageCount;
  };
  struct DevNode {
    std::string id;
    bool present;
    PciInfo info;
  };

  // The byte behind linear address `linear`, or nullptr (a fault) when its
  // page is not mapped.
  uint8_t* LinearByte(uint32_t linear);
  uint8_t& PhysicalByte(uint32_t physical);
  DevNode* FindDevNode(uint32_t devNode);

  uint32_t m_faults = 0;
  bool m_heapFails = false;
  bool m_allocationFails = false;
  bool m_lockFails = false;
  bool m_mapFails = false;

  std::map<void*, std::unique_ptr<uint8_t[]>> m_heap;
  std::map<uint32_t, Page> m_physical;          // physical page -> contents
  std::map<uint32_t, uint32_t> m_pageTable;     // linear page -> physical page
  std::set<uint32_t> m_brokenEntries;           // linear pages whose entry cannot be read
  std::map<uint32_t, uint32_t> m_locks;         // linear page -> lock count
  std::map<uint32_t, Block> m_blocks;           // handle -> block
  uint32_t m_nextPhysicalPage = 0x1000;
  uint32_t m_nextSystemPage = 0xC1000;
  uint32_t m_nextMapPage = 0xD0000;
  std::map<uint16_t, uint32_t> m_ports;

  std::vector<std::string> m_registryKeys;      // every key, in the order added
  std::map<std::string, uint32_t> m_openErrors;
  std::map<uint32_t, std::string> m_openKeys;   // handle -> path
  uint32_t m_nextKey = 0x100;
  std::vector<DevNode> m_devNodes;              // handle = index + 1
  uint32_t m_enumeratorResult = kCrSuccess;

  std::vector<AllocationRequest> m_allocationRequests;
  std::vector<MapRequest> m_mapRequests;
  std::vector<PortAccess> m_portAccesses;
  std::vector<std::string> m_openedPaths;
  std::vector<std::string> m_locatedIds;
  std::vector<EnumeratorCall> m_enumeratorCalls;
};

}  // namespace ttx::driver

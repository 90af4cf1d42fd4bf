// The simulated VMM (see SimulatedVmm.h).
#include "SimulatedVmm.h"

#include <algorithm>

namespace ttx::driver {
namespace {

// The end of a 32-bit address space; allocation and mapping checks compare against it in 64-bit
// arithmetic so that a sum near the top cannot wrap past zero and look small.
inline constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;
inline constexpr uint32_t kRegInvalidHandle = 6;  // ERROR_INVALID_HANDLE

}  // namespace

// ---- Memory ------------------------------------------------------------------

void CSimulatedVmm::WritePhysical(uint32_t physical, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) PhysicalByte(physical + static_cast<uint32_t>(i)) = bytes[i];
}

// Reading never creates pages: bytes of pages never written stay at the vector's zero
// initialization, so memory reads as zero until written.
std::vector<uint8_t> CSimulatedVmm::ReadPhysical(uint32_t physical, uint32_t count) const {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t address = physical + i;
    const auto page = m_physical.find(address >> kPageShift);
    // The high bits of the address pick the page and the masked low bits the byte within it.
    if (page != m_physical.end()) bytes[i] = page->second[address & (kPageSize - 1)];
  }
  return bytes;
}

uint8_t& CSimulatedVmm::PhysicalByte(uint32_t physical) {
  auto [page, added] = m_physical.try_emplace(physical >> kPageShift);
  // A newly created page is zeroed so that the rest of it still reads as zero after one byte is
  // written; an existing page keeps its contents.
  if (added) page->second.fill(0);
  return page->second[physical & (kPageSize - 1)];
}

uint8_t* CSimulatedVmm::LinearByte(uint32_t linear) {
  const auto entry = m_pageTable.find(linear >> kPageShift);
  if (entry == m_pageTable.end()) {
    // Each unmapped byte counts one fault, so a multi-byte access that falls on an unmapped page
    // counts one fault per byte.
    ++m_faults;
    return nullptr;
  }
  // The physical page number from the page table is shifted back up and the in-page offset of the
  // linear address is kept.
  return &PhysicalByte(entry->second << kPageShift | (linear & (kPageSize - 1)));
}

uint32_t CSimulatedVmm::LockCount(uint32_t linearPage) const {
  const auto lock = m_locks.find(linearPage);
  return lock == m_locks.end() ? 0 : lock->second;
}

uint32_t CSimulatedVmm::TotalLocks() const {
  uint32_t total = 0;
  for (const auto& [page, count] : m_locks) total += count;
  return total;
}

void* CSimulatedVmm::HeapAllocate(uint32_t bytes) {
  if (m_heapFails) return nullptr;
  // A zero-byte request still gets one byte, so every block has a distinct non-null address that
  // m_heap can key on.
  auto block = std::make_unique<uint8_t[]>(std::max<uint32_t>(bytes, 1));  // zeroed
  void* address = block.get();
  m_heap.emplace(address, std::move(block));
  return address;
}

void CSimulatedVmm::HeapFree(void* block) {
  // An unknown or already freed pointer only counts a fault; erasing a known one destroys its
  // block.
  if (m_heap.erase(block) == 0) ++m_faults;
}

bool CSimulatedVmm::PageAllocateContiguous(uint32_t pageCount, uint32_t maxPhysicalPage, ContiguousBlock* block) {
  // Recorded before any check, so refused requests also appear in AllocationRequests.
  m_allocationRequests.push_back({pageCount, maxPhysicalPage});
  if (m_allocationFails || pageCount == 0) return false;
  // The block's last page must stay below maxPhysicalPage: from page 0x1000, 16 pages fit under a
  // limit of 0x1010 but not 0x100F.
  if (uint64_t{m_nextPhysicalPage} + pageCount > maxPhysicalPage) return false;
  if (uint64_t{m_nextSystemPage} + pageCount > kAddressSpaceEnd >> kPageShift) return false;
  // Consecutive linear pages map to consecutive physical pages. Both cursors only grow, so freed
  // pages are never reused and each handle (the linear address) is unique.
  for (uint32_t i = 0; i < pageCount; ++i) MapPage(m_nextSystemPage + i, m_nextPhysicalPage + i);
  block->linear = m_nextSystemPage << kPageShift;
  block->handle = block->linear;
  block->physical = m_nextPhysicalPage << kPageShift;
  m_blocks[block->handle] = Block{m_nextSystemPage, pageCount};
  m_nextSystemPage += pageCount;
  m_nextPhysicalPage += pageCount;
  return true;
}

void CSimulatedVmm::PageFree(uint32_t handle) {
  const auto block = m_blocks.find(handle);
  if (block == m_blocks.end()) {
    ++m_faults;
    return;
  }
  // Only the page-table entries go; physical contents and any lock counts stay, and later linear
  // access to these pages faults.
  for (uint32_t i = 0; i < block->second.pageCount; ++i) m_pageTable.erase(block->second.firstPage + i);
  m_blocks.erase(block);
}

bool CSimulatedVmm::LinPageLock(uint32_t firstPage, uint32_t pageCount) {
  if (m_lockFails) return false;
  for (uint32_t i = 0; i < pageCount; ++i) {
    // Every page is checked before any count is raised, so a refused lock leaves m_locks
    // unchanged.
    if (!m_pageTable.contains(firstPage + i)) return false;  // not present: nothing locked
  }
  // Locks nest: a page locked twice needs two unlocks.
  for (uint32_t i = 0; i < pageCount; ++i) ++m_locks[firstPage + i];
  return true;
}

void CSimulatedVmm::LinPageUnlock(uint32_t firstPage, uint32_t pageCount) {
  for (uint32_t i = 0; i < pageCount; ++i) {
    const auto lock = m_locks.find(firstPage + i);
    if (lock == m_locks.end()) {
      ++m_faults;
      continue;
    }
    // A count reaching zero removes the entry, so a further unlock of that page faults.
    if (--lock->second == 0) m_locks.erase(lock);
  }
}

bool CSimulatedVmm::PagePhysicalAddress(uint32_t linearPage, uint32_t* physical) {
  // A broken entry fails even when the page is mapped.
  if (m_brokenEntries.contains(linearPage)) return false;
  const auto entry = m_pageTable.find(linearPage);
  if (entry == m_pageTable.end()) return false;
  *physical = entry->second << kPageShift;
  return true;
}

uint32_t CSimulatedVmm::MapPhysToLinear(uint32_t physical, uint32_t bytes) {
  m_mapRequests.push_back({physical, bytes});
  if (m_mapFails) return kMapFailed;
  if (uint64_t{physical} + bytes > kAddressSpaceEnd) {
    ++m_faults;
    return kMapFailed;
  }
  const uint32_t offset = physical & (kPageSize - 1);
  // Counts the pages touched from the start of the first page. A window starting 16 bytes before a
  // page boundary and 32 bytes long spans two pages. Zero bytes at offset 0 maps nothing and
  // leaves the cursor unchanged.
  const auto pageCount = static_cast<uint32_t>((uint64_t{offset} + bytes + kPageSize - 1) >> kPageShift);
  for (uint32_t i = 0; i < pageCount; ++i) MapPage(m_nextMapPage + i, (physical >> kPageShift) + i);
  // The returned address keeps the in-page offset of the physical address.
  const uint32_t linear = (m_nextMapPage << kPageShift) + offset;
  m_nextMapPage += pageCount;
  return linear;
}

// ---- Ports and linear memory -------------------------------------------------

uint32_t CSimulatedVmm::PortIn(uint16_t port, AccessWidth width) {
  const auto found = m_ports.find(port);
  // An unset port reads zero; a narrower read keeps only the low bytes, its width taken as a byte
  // count, so 0x12345678 read one byte wide gives 0x78.
  uint32_t value = found == m_ports.end() ? 0 : found->second;
  if (width != AccessWidth::Dword) value &= (1u << (8 * static_cast<uint32_t>(width))) - 1;
  m_portAccesses.push_back({false, port, width, value});
  return value;
}

void CSimulatedVmm::PortOut(uint16_t port, AccessWidth width, uint32_t value) {
  // Writes are only logged; they never change what PortIn answers.
  m_portAccesses.push_back({true, port, width, value});
}

uint32_t CSimulatedVmm::ReadLinear(uint32_t linear, AccessWidth width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(width); ++i) {
    const uint8_t* byte = LinearByte(linear + i);
    // Byte i fills bits 8i upward (little-endian). Each byte is translated separately, so an
    // access may straddle pages, and unmapped bytes read as zero.
    if (byte) value |= uint32_t{*byte} << (8 * i);
  }
  return value;
}

void CSimulatedVmm::WriteLinear(uint32_t linear, AccessWidth width, uint32_t value) {
  for (uint32_t i = 0; i < static_cast<uint32_t>(width); ++i) {
    uint8_t* byte = LinearByte(linear + i);
    if (byte) *byte = static_cast<uint8_t>(value >> (8 * i));
  }
}

// ---- Registry ------------------------------------------------------------------

void CSimulatedVmm::AddRegistryKey(const std::string& path) {
  // Visits each backslash in turn, so "A\B\C" adds "A", "A\B" and then the whole path, skipping
  // any already present.
  for (size_t end = path.find('\\'); ; end = path.find('\\', end + 1)) {
    const std::string key = path.substr(0, end);
    if (std::find(m_registryKeys.begin(), m_registryKeys.end(), key) == m_registryKeys.end()) {
      m_registryKeys.push_back(key);
    }
    if (end == std::string::npos) return;
  }
}

uint32_t CSimulatedVmm::RegOpenKey(const std::string& path, uint32_t* key) {
  m_openedPaths.push_back(path);
  const auto error = m_openErrors.find(path);
  if (error != m_openErrors.end()) return error->second;
  if (std::find(m_registryKeys.begin(), m_registryKeys.end(), path) == m_registryKeys.end()) return kRegFileNotFound;
  *key = m_nextKey++;
  m_openKeys[*key] = path;
  return kRegSuccess;
}

uint32_t CSimulatedVmm::RegEnumKey(uint32_t key, uint32_t index, std::string* name) {
  const auto open = m_openKeys.find(key);
  if (open == m_openKeys.end()) {
    ++m_faults;
    return kRegInvalidHandle;
  }
  const std::string prefix = open->second + '\\';
  uint32_t seen = 0;
  for (const std::string& path : m_registryKeys) {
    // Only direct children match. For key "A", "A\B" counts but "A\B\C" is skipped below, and "AB"
    // fails the prefix test; the index counts matches in insertion order.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    if (path.find('\\', prefix.size()) != std::string::npos) continue;  // deeper down
    if (seen++ == index) {
      *name = path.substr(prefix.size());
      return kRegSuccess;
    }
  }
  return kRegNoMoreItems;
}

void CSimulatedVmm::RegCloseKey(uint32_t key) {
  if (m_openKeys.erase(key) == 0) ++m_faults;
}

// ---- Configuration manager -------------------------------------------------------

uint32_t CSimulatedVmm::AddDevNode(const std::string& deviceId, bool present) {
  m_devNodes.push_back(DevNode{deviceId, present, PciInfo{}});
  // Handles are the 1-based position, so 0 is never valid; FindDevNode undoes this.
  return static_cast<uint32_t>(m_devNodes.size());
}

uint32_t CSimulatedVmm::AddPciDevice(const std::string& deviceKey, const std::string& instance, bool present) {
  AddRegistryKey("ENUM\\PCI\\" + deviceKey + '\\' + instance);
  return AddDevNode("PCI\\" + deviceKey + '\\' + instance, present);
}

void CSimulatedVmm::SetDeviceInfo(uint32_t devNode, const PciInfo& info) {
  DevNode* node = FindDevNode(devNode);
  if (node) node->info = info;
}

CSimulatedVmm::DevNode* CSimulatedVmm::FindDevNode(uint32_t devNode) {
  if (devNode == 0 || devNode > m_devNodes.size()) return nullptr;
  return &m_devNodes[devNode - 1];
}

uint32_t CSimulatedVmm::CmLocateDevNode(const std::string& deviceId, uint32_t* devNode) {
  m_locatedIds.push_back(deviceId);
  for (size_t i = 0; i < m_devNodes.size(); ++i) {
    // The first present node with the identifier wins; absent nodes are invisible to lookup.
    if (m_devNodes[i].id == deviceId && m_devNodes[i].present) {
      *devNode = static_cast<uint32_t>(i + 1);
      return kCrSuccess;
    }
  }
  return kCrNoSuchDevNode;
}

uint32_t CSimulatedVmm::CmCallEnumeratorFunction(uint32_t devNode, uint32_t function, uint32_t refData,
                                                 uint8_t* buffer, uint32_t size, uint32_t flags) {
  // Recorded before validation, so failing calls also appear in EnumeratorCalls.
  m_enumeratorCalls.push_back({devNode, function, refData, size, flags});
  const DevNode* node = FindDevNode(devNode);
  if (!node) {
    ++m_faults;
    return kCrNoSuchDevNode;
  }
  // A forced result leaves the buffer untouched and is answered whatever the function number.
  if (m_enumeratorResult != kCrSuccess) return m_enumeratorResult;
  if (function != 0) return kCrFailure;  // only the configuration read is simulated
  // Copies the smaller of size and the 256 info bytes; the rest of a larger buffer is left as it
  // was.
  std::copy_n(node->info.begin(), std::min<size_t>(size, node->info.size()), buffer);
  return kCrSuccess;
}

}  // namespace ttx::driver

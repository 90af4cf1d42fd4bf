// Allocate and free (see MemoryDescriptors.h).
//
// Both kinds of allocation check everything the caller gave before they take
// anything, and write the caller's output only once they hold what it
// describes, so that a refusal leaves the output untouched and holds nothing.
#include "MemoryDescriptors.h"

#include <algorithm>
#include <vector>

namespace ttx::driver {
namespace {

inline constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

uint64_t AnswerSize(uint64_t entries) { return kMemoryAnswerSize + entries * kPageEntrySize; }

// The first 20 bytes of the memory descriptor answer; the output MUST hold them.
void PutAnswerHeader(CCommandBuffers& io, uint32_t size, uint32_t entries, uint32_t identity, uint32_t flags,
                     uint32_t linear) {
  io.PutWord(0, size);
  io.PutWord(4, entries);
  io.PutWord(8, identity);
  io.PutWord(12, flags);
  io.PutWord(16, linear);
}

// The page list of a locked range; the output MUST hold it.  Entry i covers
// the part of [address, address + size) in the range's page i, at that
// page's physical address `physicalPages[i]` plus the part's offset in the
// page: the first entry runs from the address to the end of its page (or of
// the range), the middle ones are whole pages, the last one the rest.
void PutPageList(CCommandBuffers& io, uint32_t address, uint32_t size, const std::vector<uint32_t>& physicalPages) {
  const uint64_t end = uint64_t{address} + size;
  uint64_t start = address;
  for (size_t i = 0; i < physicalPages.size(); ++i) {
    const uint64_t stop = std::min((start & ~uint64_t{kPageSize - 1}) + kPageSize, end);
    const uint64_t entry = AnswerSize(i);
    io.PutWord(entry, static_cast<uint32_t>(stop - start));
    io.PutWord(entry + 4, physicalPages[i] + static_cast<uint32_t>(start & (kPageSize - 1)));
    start = stop;
  }
}

}  // namespace

CommandAnswer CMemoryDescriptors::Allocate(IVmmServices& vmm, CCommandBuffers& io) {
  uint32_t words[3];
  if (!io.ReadInput(3, words)) return Failed(kResultBadInput);
  const Request request{words[0], words[1], words[2]};
  if (request.flags & kAllocateContiguous) return AllocateContiguous(vmm, request, io);
  return LockRange(vmm, request, io);
}

CommandAnswer CMemoryDescriptors::AllocateContiguous(IVmmServices& vmm, const Request& request,
                                                     CCommandBuffers& io) {
  if (!io.OutputHolds(AnswerSize(1))) return Failed(kResultBufferTooSmall);
  MemoryDescriptor* descriptor = FirstFree();
  if (!descriptor) return Failed(kResultNoMemory);
  const auto pages = static_cast<uint32_t>((uint64_t{request.size} + kPageSize - 1) / kPageSize);
  ContiguousBlock block;
  if (!vmm.PageAllocateContiguous(pages, kMaxPhysicalPage, &block)) return Failed(kResultNoMemory);
  *descriptor = MemoryDescriptor{true, block.handle, block.linear, request.flags, pages, NewIdentity(*descriptor)};
  // One entry: the block is physically contiguous.
  PutAnswerHeader(io, request.size, 1, descriptor->identity, request.flags, block.linear);
  io.PutWord(20, request.size);
  io.PutWord(24, block.physical);
  return Answered(static_cast<uint32_t>(AnswerSize(1)));
}

CommandAnswer CMemoryDescriptors::LockRange(IVmmServices& vmm, const Request& request, CCommandBuffers& io) {
  const uint64_t end = uint64_t{request.address} + request.size;
  // A range that wraps around the address space cannot be locked.
  if (end > kAddressSpaceEnd) return Failed(kResultNoMemory);
  const uint32_t firstPage = request.address >> kPageShift;
  const uint32_t pages = request.size == 0 ? 0 : static_cast<uint32_t>(((end - 1) >> kPageShift) - firstPage + 1);
  if (!io.OutputHolds(AnswerSize(pages))) return Failed(kResultBufferTooSmall);
  MemoryDescriptor* descriptor = FirstFree();
  if (!descriptor) return Failed(kResultNoMemory);
  // An empty range touches no page: nothing to lock, an answer without entries.
  if (pages != 0 && !vmm.LinPageLock(firstPage, pages)) return Failed(kResultNoMemory);
  std::vector<uint32_t> physicalPages(pages);
  for (uint32_t i = 0; i < pages; ++i) {
    if (!vmm.PagePhysicalAddress(firstPage + i, &physicalPages[i])) {
      vmm.LinPageUnlock(firstPage, pages);
      return Failed(kResultNoMemory);
    }
  }
  *descriptor = MemoryDescriptor{true, 0, request.address, request.flags, pages, NewIdentity(*descriptor)};
  PutAnswerHeader(io, request.size, pages, descriptor->identity, request.flags, request.address);
  PutPageList(io, request.address, request.size, physicalPages);
  return Answered(static_cast<uint32_t>(AnswerSize(pages)));
}

CommandAnswer CMemoryDescriptors::Free(IVmmServices& vmm, CCommandBuffers& io) {
  uint32_t words[3];
  if (!io.ReadInput(3, words)) return Failed(kResultBadInput);
  const uint32_t identity = words[2];
  MemoryDescriptor& descriptor = m_table[identity % kMaxDescriptors];
  if (!descriptor.inUse || descriptor.identity != identity) return Failed(kResultNotFound);
  Release(vmm, descriptor);
  return Answered(0);
}

void CMemoryDescriptors::ReleaseAll(IVmmServices& vmm) {
  for (MemoryDescriptor& descriptor : m_table) {
    if (descriptor.inUse) Release(vmm, descriptor);
  }
}

MemoryDescriptor* CMemoryDescriptors::FirstFree() {
  for (MemoryDescriptor& descriptor : m_table) {
    if (!descriptor.inUse) return &descriptor;
  }
  return nullptr;
}

void CMemoryDescriptors::Release(IVmmServices& vmm, MemoryDescriptor& descriptor) {
  if (descriptor.flags & kAllocateContiguous) {
    vmm.PageFree(descriptor.handle);
  } else if (descriptor.pageCount != 0) {
    vmm.LinPageUnlock(descriptor.linear >> kPageShift, descriptor.pageCount);
  }
  descriptor = MemoryDescriptor{};
}

uint32_t CMemoryDescriptors::NewIdentity(const MemoryDescriptor& descriptor) {
  // The serial runs through 1 .. 2^27 - 1, so no identity is 0.
  m_serial = m_serial % (UINT32_MAX / kMaxDescriptors) + 1;
  return m_serial * kMaxDescriptors + static_cast<uint32_t>(&descriptor - m_table);
}

}  // namespace ttx::driver

// lumidrv's allocate and free commands: contiguous blocks, locked client
// buffers and their page lists, the 32 descriptors, and every refusal
// leaving nothing held.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include "LumiDriverTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx::driver;

// This is a page number: the buffer's linear address is kClientPage << 12, that is 0x410000.
inline constexpr uint32_t kClientPage = 0x410;  // linear page of the client's buffers

// One entry of a memory reply's page list: a byte length and the physical address where that
// stretch starts.
struct PageEntry {
  uint32_t length;
  uint32_t physical;
  bool operator==(const PageEntry&) const = default;
};

// Printing the physical address in hex makes page alignment visible in failure messages.
void PrintTo(const PageEntry& entry, std::ostream* os) {
  *os << "{" << entry.length << ", 0x" << std::hex << entry.physical << std::dec << "}";
}

// The page list of a memory descriptor answer, after checking that the
// reported byte count covers exactly the header and the E entries.
std::vector<PageEntry> PageList(const Reply& reply) {
  // The reply is laid out as words: size at 0, entry count at 4, descriptor at 8, flags at 12 and
  // linear address at 16. The entries start at byte 20, eight bytes each, length then physical
  // address. One entry makes 28 bytes and three make 44.
  const uint32_t entries = reply.Word(4);
  EXPECT_EQ(reply.bytes, 20 + 8 * entries);
  std::vector<PageEntry> list;
  for (uint32_t i = 0; i < entries; ++i) list.push_back({reply.Word(20 + 8 * i), reply.Word(24 + 8 * i)});
  return list;
}

// ---- Contiguous blocks --------------------------------------------------------------

TEST_F(LumiDriverTest, ContiguousBlockOf4097BytesTakesTwoPagesAndAnswersOneEntry) {
  // In these tests a flags word with bit 0 set gets a contiguous block, and bit 0 clear locks a
  // client buffer. The flags are answered back unchanged in the fourth word.
  const Reply reply = Allocate(0x12345678, 4097, 0x00000003);
  ASSERT_EQ(reply.result, 0u);
  ASSERT_EQ(vmm.AllocationRequests().size(), 1u);
  // 4097 bytes round up to two 4096-byte pages. The physical limit of page 0x100000 is 4 GiB
  // divided by 4096.
  EXPECT_EQ(vmm.AllocationRequests()[0].pageCount, 2u);
  EXPECT_EQ(vmm.AllocationRequests()[0].maxPhysicalPage, 0x100000u);

  EXPECT_EQ(reply.Word(0), 4097u);
  EXPECT_NE(reply.Word(8), 0u);
  EXPECT_EQ(reply.Word(12), 3u);
  const uint32_t linear = reply.Word(16);
  const std::vector<PageEntry> list = PageList(reply);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].length, 4097u);
  // A contiguous block is answered as a single page-aligned entry covering its whole length, even
  // though it spans two pages.
  EXPECT_EQ(list[0].physical % 4096, 0u);
  // The linear address is the block: its pages are the physical ones answered.
  for (uint32_t page = 0; page < 2; ++page) {
    uint32_t physical = 0;
    // Shifting the linear address right by 12 gives its page number, and the VMM is asked which
    // physical page backs each one.
    ASSERT_TRUE(vmm.PagePhysicalAddress((linear >> 12) + page, &physical));
    EXPECT_EQ(physical, list[0].physical + 4096 * page);
  }
  EXPECT_EQ(vmm.ContiguousBlocks(), 1u);

  EXPECT_EQ(Free(reply.Word(8)).result, 0u);
  EXPECT_EQ(vmm.ContiguousBlocks(), 0u);
}

TEST_F(LumiDriverTest, ContiguousPageCountRoundsUpWithoutWrapping) {
  // The page count must be computed so that 0xFFFFFFFF gives 0x100000. Adding 4095 before dividing
  // would wrap to 0. 8193 needs three pages, while 8192 needs exactly two.
  const uint32_t sizes[] = {1, 4096, 8192, 8193, 0xFFFFFFFF};
  const uint32_t pages[] = {1, 1, 2, 3, 0x100000};
  // Only the recorded VMM requests matter here, so the replies are not checked.
  for (uint32_t size : sizes) Allocate(0, size, 1);
  ASSERT_EQ(vmm.AllocationRequests().size(), std::size(pages));
  for (size_t i = 0; i < std::size(pages); ++i) {
    EXPECT_EQ(vmm.AllocationRequests()[i].pageCount, pages[i]) << "size " << sizes[i];
  }
}

// Untouched means the output buffer still holds what the caller put there.
TEST_F(LumiDriverTest, RefusedContiguousBlockAnswers8AndHoldsNothing) {
  vmm.SetAllocationFails(true);
  const Reply reply = Allocate(0, 4096, 1);
  EXPECT_EQ(reply.result, kResultNoMemory);
  EXPECT_EQ(reply.bytes, 0u);
  EXPECT_TRUE(reply.Untouched());
  // The descriptor was not used up: all 32 are still there.
  vmm.SetAllocationFails(false);
  // 32 successful allocations in a row show that the refused request did not keep a table slot.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Allocate(0, 4096, 1).result, 0u) << "allocation " << i;
}

// ---- Descriptors -------------------------------------------------------------------

TEST_F(LumiDriverTest, The33rdAllocationAnswers8UntilOneIsFreed) {
  // One mapped page is enough for every even-numbered allocation below, each of which locks 16
  // bytes at the start of that page.
  MapClientPages(kClientPage, 1);
  std::vector<uint32_t> descriptors;
  for (int i = 0; i < 32; ++i) {
    // Both kinds share the table.
    const Reply reply = i % 2 ? Allocate(0, 4096, 1) : Allocate(kClientPage << 12, 16, 0);
    ASSERT_EQ(reply.result, 0u) << "allocation " << i;
    descriptors.push_back(reply.Word(8));
  }
  std::vector<uint32_t> distinct = descriptors;
  std::sort(distinct.begin(), distinct.end());
  // After sorting, std::unique returns end() only when no two neighbours are equal, that is when
  // every descriptor differs.
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "descriptors must differ";

  const size_t requests = vmm.AllocationRequests().size();
  // With the table full, both kinds are refused. Flags 1 asks for a contiguous block and flags 0
  // for a lock.
  for (uint32_t flags : {1u, 0u}) {
    const Reply refused = Allocate(kClientPage << 12, 16, flags);
    EXPECT_EQ(refused.result, kResultNoMemory);
    EXPECT_EQ(refused.bytes, 0u);
    EXPECT_TRUE(refused.Untouched());
  }
  // The refused contiguous request never reached the VMM. The lock count is still the 16 from the
  // loop, so the refused lock left no lock behind.
  EXPECT_EQ(vmm.AllocationRequests().size(), requests);
  EXPECT_EQ(vmm.LockCount(kClientPage), 16u);

  // Freeing any one descriptor gives its slot back to the next allocation.
  ASSERT_EQ(Free(descriptors[5]).result, 0u);
  const Reply again = Allocate(0, 4096, 1);
  EXPECT_EQ(again.result, 0u);
  EXPECT_EQ(Free(again.Word(8)).result, 0u);
}

TEST_F(LumiDriverTest, FreeOfAnUnknownOrFreedDescriptorAnswers5) {
  const Reply block = Allocate(0, 4096, 1);
  ASSERT_EQ(block.result, 0u);
  const uint32_t descriptor = block.Word(8);
  // Free reads only the third word.
  const Reply freed = Call(kIoctlFreeMemory, Words({0xFFFFFFFF, 0xFFFFFFFF, descriptor}));
  EXPECT_EQ(freed.result, 0u);
  EXPECT_EQ(freed.bytes, 0u);
  EXPECT_TRUE(freed.Untouched());

  // The freed descriptor, zero, 33, all ones and a neighbour of a real descriptor are each refused
  // without touching anything else.
  for (uint32_t unknown : {descriptor, 0u, 33u, 0xFFFFFFFFu, descriptor + 1}) {
    SCOPED_TRACE(testing::Message() << "descriptor " << unknown);
    const Reply reply = Free(unknown);
    EXPECT_EQ(reply.result, kResultNotFound);
    EXPECT_EQ(reply.bytes, 0u);
  }
  EXPECT_EQ(vmm.ContiguousBlocks(), 0u);
}

// The driver's state is shared by every client: a descriptor freed twice
// must not free a later allocation that reuses the same slot.
TEST_F(LumiDriverTest, AStaleDescriptorDoesNotFreeTheNextAllocationInItsSlot) {
  const Reply first = Allocate(0, 4096, 1);
  ASSERT_EQ(first.result, 0u);
  ASSERT_EQ(Free(first.Word(8)).result, 0u);
  const Reply second = Allocate(0, 4096, 1);
  ASSERT_EQ(second.result, 0u);
  // The slot is reused, but the new descriptor value must differ so that the stale one can be
  // recognized.
  EXPECT_NE(second.Word(8), first.Word(8));

  EXPECT_EQ(Free(first.Word(8)).result, kResultNotFound);
  EXPECT_EQ(vmm.ContiguousBlocks(), 1u) << "the second allocation is still held";
  EXPECT_EQ(Free(second.Word(8)).result, 0u);
  EXPECT_EQ(vmm.ContiguousBlocks(), 0u);
}

// ---- Locked client buffers -----------------------------------------------------------

TEST_F(LumiDriverTest, Lock16BytesAtPageOffset0x100AnswersOneEntryAtThatOffset) {
  const std::vector<uint32_t> physical = MapClientPages(kClientPage, 1);
  const uint32_t address = (kClientPage << 12) + 0x100;
  // Bit 0 is clear, so this locks the caller's memory; no allocation is requested from the VMM.
  const Reply reply = Allocate(address, 16, 0x80000000);
  ASSERT_EQ(reply.result, 0u);
  EXPECT_EQ(reply.Word(0), 16u);
  EXPECT_EQ(reply.Word(12), 0x80000000u);
  EXPECT_EQ(reply.Word(16), address);
  // MapClientPages returns physical page numbers. The entry's address is that page shifted by 12
  // plus the buffer's offset within the page.
  EXPECT_EQ(PageList(reply), (std::vector<PageEntry>{{16, (physical[0] << 12) + 0x100}}));
  EXPECT_EQ(vmm.LockCount(kClientPage), 1u);
  EXPECT_TRUE(vmm.AllocationRequests().empty());

  EXPECT_EQ(Free(reply.Word(8)).result, 0u);
  EXPECT_EQ(vmm.LockCount(kClientPage), 0u);
}

struct LockCase {
  const char* description;
  uint32_t offset;  // from the start of the client's first page
  uint32_t size;
  std::vector<uint32_t> lengths;
};

TEST_F(LumiDriverTest, LockedRangeListsEveryPageItTouches) {
  // Every page touched gets one entry. The first entry runs from the offset to the page end and
  // the last entry ends at the buffer end. For example, 0x800 plus 0x1810 gives 0x800, then
  // 0x1000, then 0x10. Size 0 touches no page and gives no entries.
  const LockCase cases[] = {
      {"one whole page", 0, 0x1000, {0x1000}},
      {"a page and a byte", 0, 0x1001, {0x1000, 1}},
      {"across one boundary", 0xFF0, 0x20, {0x10, 0x10}},
      {"to the end of the first page", 0x800, 0x800, {0x800}},
      {"three pages", 0x800, 0x1810, {0x800, 0x1000, 0x10}},
      {"ends on a boundary", 0x800, 0x1800, {0x800, 0x1000}},
      {"four pages", 0xFFF, 0x2002, {1, 0x1000, 0x1000, 1}},
      {"nothing", 0x100, 0, {}},
  };
  const std::vector<uint32_t> physical = MapClientPages(kClientPage, 4);
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.description);
    const uint32_t address = (kClientPage << 12) + c.offset;
    const Reply reply = Allocate(address, c.size, 0);
    ASSERT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.Word(0), c.size);
    EXPECT_EQ(reply.Word(16), address);
    const std::vector<PageEntry> list = PageList(reply);
    ASSERT_EQ(list.size(), c.lengths.size());
    uint32_t total = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "entry " << i);
      EXPECT_EQ(list[i].length, c.lengths[i]);
      // Only the first entry carries the page offset; every later entry starts on a page boundary.
      EXPECT_EQ(list[i].physical, (physical[i] << 12) + (i == 0 ? c.offset : 0));
      total += list[i].length;
    }
    EXPECT_EQ(total, c.size);
    for (uint32_t page = 0; page < 4; ++page) {
      // Exactly the pages that got an entry are locked, each of them once.
      EXPECT_EQ(vmm.LockCount(kClientPage + page), page < c.lengths.size() ? 1u : 0u) << "page " << page;
    }
    // Free unlocks the same pages.
    ASSERT_EQ(Free(reply.Word(8)).result, 0u);
    EXPECT_EQ(vmm.TotalLocks(), 0u);
  }
}

// Both ranges cover 0x800 through 0x17FF, which touches the first two client pages. Each lock adds
// one to both pages, and freeing one lock removes only its own.
TEST_F(LumiDriverTest, LocksOfTheSameBufferNestAndFreeOneAtATime) {
  MapClientPages(kClientPage, 2);
  const Reply first = Allocate((kClientPage << 12) + 0x800, 0x1000, 0);
  const Reply second = Allocate((kClientPage << 12) + 0x800, 0x1000, 0);
  ASSERT_EQ(first.result, 0u);
  ASSERT_EQ(second.result, 0u);
  EXPECT_NE(first.Word(8), second.Word(8));
  EXPECT_EQ(vmm.LockCount(kClientPage + 1), 2u);
  EXPECT_EQ(Free(first.Word(8)).result, 0u);
  EXPECT_EQ(vmm.LockCount(kClientPage), 1u);
  EXPECT_EQ(vmm.LockCount(kClientPage + 1), 1u);
}

TEST_F(LumiDriverTest, UnreadablePageTableEntryUnlocksTheRangeAndAnswers8) {
  MapClientPages(kClientPage, 3);
  // The range below touches three pages and the broken one is the last, so the first two are
  // already locked when the failure comes. They must be unlocked again.
  vmm.BreakPageTableEntry(kClientPage + 2);
  const Reply reply = Allocate((kClientPage << 12) + 0x800, 0x1810, 0);
  EXPECT_EQ(reply.result, kResultNoMemory);
  EXPECT_EQ(reply.bytes, 0u);
  EXPECT_TRUE(reply.Untouched());
  EXPECT_EQ(vmm.TotalLocks(), 0u);
  // No descriptor was used up.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Allocate(0, 4096, 1).result, 0u) << "allocation " << i;
}

TEST_F(LumiDriverTest, RangeThatCannotBeLockedAnswers8) {
  MapClientPages(kClientPage, 1);
  // The second page is not present.
  const Reply absent = Allocate((kClientPage << 12) + 0x800, 0x1000, 0);
  EXPECT_EQ(absent.result, kResultNoMemory);
  EXPECT_TRUE(absent.Untouched());
  // With locking failing in the VMM, even a range inside one mapped page is refused.
  vmm.SetLockFails(true);
  EXPECT_EQ(Allocate(kClientPage << 12, 16, 0).result, kResultNoMemory);
  EXPECT_EQ(vmm.TotalLocks(), 0u);
}

TEST_F(LumiDriverTest, RangeThatWrapsAroundTheAddressSpaceIsNotLocked) {
  // Page 0xFFFFF is the last page of the 32-bit space. Page 0 is mapped too, so only the wrap
  // check can refuse the range below.
  vmm.MapPage(0xFFFFF, 0x9000);
  vmm.MapPage(0x00000, 0x9001);
  // 0xFFFFF800 plus 0x1000 passes 2^32 and would continue at address 0.
  const Reply wraps = Allocate(0xFFFFF800, 0x1000, 0);
  EXPECT_EQ(wraps.result, kResultNoMemory);
  EXPECT_TRUE(wraps.Untouched());
  EXPECT_EQ(vmm.TotalLocks(), 0u);
  // To the very last byte is fine.
  const Reply last = Allocate(0xFFFFF800, 0x800, 0);
  ASSERT_EQ(last.result, 0u);
  EXPECT_EQ(PageList(last), (std::vector<PageEntry>{{0x800, 0x09000800}}));
}

}  // namespace
}  // namespace ttxtest

// lumidrv on a simulated VMM: its descriptor block, control messages and
// lifecycle, the port and window commands, and what it answers to caller
// buffers too short for a command.
#include <gtest/gtest.h>

#include <vector>
#include <string>

#include "LumiDriverTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx::driver;

// ---- Descriptor block and control messages ------------------------------------

TEST(LumiDrvDescriptorBlockTest, NamesTheDeviceAndDeclaresNoApis) {
  // The name field is fixed-size and padded with a space, with no terminator, so it is compared
  // over its full size.
  EXPECT_EQ(std::string(kLumiDrvDdb.name, sizeof kLumiDrvDdb.name), "LUMIDRV ");
  EXPECT_STREQ(kLumiDrvDdbExport, "LUMIDRV_DDB");
  EXPECT_STREQ(kLumiDrvModuleName, "QORDRV");
  EXPECT_EQ(kLumiDrvDdb.deviceId, 0);
  EXPECT_EQ(kLumiDrvDdb.majorVersion, 1);
  EXPECT_EQ(kLumiDrvDdb.minorVersion, 0);
  EXPECT_EQ(kLumiDrvDdb.initOrder, 0x80000000u);
  EXPECT_EQ(kLumiDrvDdb.serviceCount, 0u);
}

TEST_F(LumiDriverTest, OtherControlMessagesSucceed) {
  // Control messages the driver does not act on answer 0.
  EXPECT_EQ(driver.Control(kInitComplete, nullptr), 0u);
  EXPECT_EQ(driver.Control(0x0005 /* System_Exit */, nullptr), 0u);
  EXPECT_EQ(driver.Control(0x0022 /* PNP_New_DevNode */, nullptr), 0u);
}

TEST_F(LumiDriverTest, OpenAndCloseHandleSucceedWithoutAction) {
  for (uint32_t code : {kDiocOpen, kDiocCloseHandle}) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    // The input words are ignored; neither code touches ports or memory.
    const Reply reply = Call(code, Words({0x3F8, 1, 1}));
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
  }
  EXPECT_TRUE(vmm.PortAccesses().empty());
  EXPECT_TRUE(vmm.AllocationRequests().empty());
  // Closing a handle leaves the shared state alone: the window stays mapped.
  const Reply map = Call(kIoctlMapPhysical, Words({0xE0000000, 0x1000}));
  Call(kDiocCloseHandle, {});
  EXPECT_EQ(Call(kIoctlMapPhysical, Words({0xF0000000, 0x1000})).Word(0), map.Word(0));
}

TEST_F(LumiDriverTest, UnknownCodesSucceedWithNoOutput) {
  // Codes with no command behind them succeed without output and without reaching the VMM.
  for (uint32_t code : {0x80022000u, 0x80022004u, 0x80022007u, 0x80022046u, 0x80032006u, 0x00000001u}) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    const Reply reply = Call(code, Words({0x3F8, 0x55, 1}));
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
  }
  EXPECT_TRUE(vmm.PortAccesses().empty());
  EXPECT_TRUE(vmm.AllocationRequests().empty());
  EXPECT_EQ(vmm.TotalLocks(), 0u);
}

TEST_F(LumiDriverTest, DynamicExitFreesAndUnlocksEverythingStillHeld) {
  MapClientPages(0x410, 3);
  ASSERT_EQ(Allocate(0, 8192, 1).result, 0u);
  ASSERT_EQ(Allocate(0, 100, 1).result, 0u);
  // 0x410800 plus 0x1810 touches pages 0x410 through 0x412, and 16 bytes at 0x411000 locks page
  // 0x411 once more. That makes the four locks counted below, with two contiguous blocks.
  ASSERT_EQ(Allocate(0x410800, 0x1810, 0).result, 0u);
  ASSERT_EQ(Allocate(0x411000, 16, 0).result, 0u);
  ASSERT_EQ(Call(kIoctlMapPhysical, Words({0xE0000000, 0x1000})).result, 0u);
  ASSERT_EQ(vmm.ContiguousBlocks(), 2u);
  ASSERT_EQ(vmm.TotalLocks(), 4u);

  // Exit gives back every block and lock and also frees the state block from the heap.
  EXPECT_EQ(driver.Control(kSysDynamicDeviceExit, nullptr), 0u);
  EXPECT_EQ(vmm.ContiguousBlocks(), 0u);
  EXPECT_EQ(vmm.TotalLocks(), 0u);
  EXPECT_EQ(vmm.HeapBlocks(), 0u);

  // Loaded again: a fresh state, without the old window.
  ASSERT_EQ(driver.Control(kSysDynamicDeviceInit, nullptr), 0u);
  // Each init allocates exactly one heap block for the driver's state.
  EXPECT_EQ(vmm.HeapBlocks(), 1u);
  // A window read answering 0 bytes shows that no window is mapped after the reload.
  const Reply read = Call(kIoctlReadWindowDword, Words({0}));
  EXPECT_EQ(read.result, 0u);
  EXPECT_EQ(read.bytes, 0u);
}

TEST_F(LumiDriverTest, DestroyingTheDriverGivesBackWhatItHolds) {
  MapClientPages(0x410, 1);
  {
    // A second driver on the same VMM; leaving the scope destroys it, and its block and lock must
    // go with it.
    CLumiDriver other(vmm);
    ASSERT_EQ(other.Control(kSysDynamicDeviceInit, nullptr), 0u);
    ASSERT_EQ(CallOn(other, kIoctlAllocateMemory, Words({0, 4096, 1})).result, 0u);
    ASSERT_EQ(CallOn(other, kIoctlAllocateMemory, Words({0x410000, 16, 0})).result, 0u);
  }
  EXPECT_EQ(vmm.ContiguousBlocks(), 0u);
  EXPECT_EQ(vmm.TotalLocks(), 0u);
  EXPECT_EQ(vmm.HeapBlocks(), 1u);  // the fixture's driver
}

TEST(LumiDriverLoadTest, InitFailsWhenTheStateCannotBeAllocated) {
  CSimulatedVmm vmm;
  CLumiDriver driver(vmm);
  // With the heap failing, init answers kResultNoMemory and holds nothing.
  vmm.SetHeapFails(true);
  EXPECT_EQ(driver.Control(kSysDynamicDeviceInit, nullptr), kResultNoMemory);
  EXPECT_EQ(vmm.HeapBlocks(), 0u);

  // Without state the commands refuse; exit has nothing to give back.
  const std::vector<uint8_t> input = Words({0x3F8});
  uint32_t out = 0x12345678;
  // The kUnsetCount sentinel shows that the driver writes the byte count even when it refuses.
  uint32_t bytes = kUnsetCount;
  // The fields are code, input, input size, output, output size and the byte-count pointer.
  const DIOCParams params{kIoctlReadPortByte, input.data(), 4, &out, sizeof out, &bytes};
  EXPECT_EQ(driver.Control(kW32DeviceIoControl, &params), kResultNotReady);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(out, 0x12345678u);
  EXPECT_TRUE(vmm.PortAccesses().empty());
  EXPECT_EQ(driver.Control(kSysDynamicDeviceExit, nullptr), 0u);

  vmm.SetHeapFails(false);
  EXPECT_EQ(driver.Control(kSysDynamicDeviceInit, nullptr), 0u);
  // The same request succeeds once init has state again, answering one byte for a byte read.
  EXPECT_EQ(driver.Control(kW32DeviceIoControl, &params), 0u);
  EXPECT_EQ(bytes, 1u);
  EXPECT_EQ(vmm.Faults(), 0u);
}

// ---- Ports -------------------------------------------------------------------------

struct PortReadCase {
  uint32_t code;
  AccessWidth width;
  uint32_t expected;
};

TEST_F(LumiDriverTest, PortReadsAnswerTheValueZeroExtendedAndTheirWidthAsByteCount) {
  vmm.SetPortValue(0x3F8, 0xA1B2C3D4);
  const PortReadCase cases[] = {
      {kIoctlReadPortByte, AccessWidth::Byte, 0x000000D4},
      {kIoctlReadPortWord, AccessWidth::Word, 0x0000C3D4},
      {kIoctlReadPortDword, AccessWidth::Dword, 0xA1B2C3D4},
  };
  for (const PortReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << static_cast<int>(c.width));
    // The port is the low 16 bits of the first word.
    const Reply reply = Call(c.code, Words({0xFFFF03F8}), 4);
    EXPECT_EQ(reply.result, 0u);
    // The width enum's value is its size in bytes, so it is also the byte count answered.
    EXPECT_EQ(reply.bytes, static_cast<uint32_t>(c.width));
    EXPECT_EQ(reply.Word(0), c.expected);
    ASSERT_FALSE(vmm.PortAccesses().empty());
    // The recorded access is not a write, on port 0x3F8, at this width, with the zero-extended
    // value.
    EXPECT_EQ(vmm.PortAccesses().back(), (CSimulatedVmm::PortAccess{false, 0x3F8, c.width, c.expected}));
  }
  EXPECT_EQ(vmm.PortAccesses().size(), 3u);
}

struct PortWriteCase {
  uint32_t code;
  AccessWidth width;
  uint32_t written;
};

TEST_F(LumiDriverTest, PortWritesPutTheLowBitsOfTheValue) {
  const PortWriteCase cases[] = {
      {kIoctlWritePortByte, AccessWidth::Byte, 0x44},
      {kIoctlWritePortWord, AccessWidth::Word, 0x3344},
      {kIoctlWritePortDword, AccessWidth::Dword, 0x11223344},
  };
  for (const PortWriteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << static_cast<int>(c.width));
    // 0x100CF8 keeps only its low 16 bits, port 0x0CF8. The value is cut to the width, so
    // 0x11223344 becomes 0x44, 0x3344 or all of it.
    const Reply reply = Call(c.code, Words({0x100CF8, 0x11223344}));
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
    ASSERT_FALSE(vmm.PortAccesses().empty());
    EXPECT_EQ(vmm.PortAccesses().back(), (CSimulatedVmm::PortAccess{true, 0x0CF8, c.width, c.written}));
  }
  EXPECT_EQ(vmm.PortAccesses().size(), 3u);
}

// ---- Physical memory window ------------------------------------------------------

inline constexpr uint32_t kWindowPhysical = 0xE0001000;
inline constexpr uint32_t kWindowSize = 0x100;

TEST_F(LumiDriverTest, WindowAccessBeforeAnyMapDoesNothingAndSucceeds) {
  // Memory holds known bytes, but with no window mapped, reads answer nothing and writes must
  // leave those bytes as they are.
  vmm.WritePhysical(kWindowPhysical, {1, 2, 3, 4});
  for (uint32_t code : {kIoctlReadWindowByte, kIoctlReadWindowWord, kIoctlReadWindowDword}) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    const Reply reply = Call(code, Words({0}));
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
  }
  for (uint32_t code : {kIoctlWriteWindowByte, kIoctlWriteWindowWord, kIoctlWriteWindowDword}) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    const Reply reply = Call(code, Words({0, 0xFFFFFFFF}));
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.bytes, 0u);
  }
  EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(LumiDriverTest, WindowReadsAndWritesPhysicalMemoryThroughItsMapping) {
  vmm.WritePhysical(kWindowPhysical + 0x10, {0x11, 0x22, 0x33, 0x44});
  // The mapped address comes back in the one output word; kMapRefused means the mapping failed.
  const Reply map = Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize}), 4);
  ASSERT_EQ(map.result, 0u);
  EXPECT_EQ(map.bytes, 4u);
  ASSERT_EQ(vmm.MapRequests().size(), 1u);
  EXPECT_EQ(vmm.MapRequests()[0].physical, kWindowPhysical);
  EXPECT_EQ(vmm.MapRequests()[0].bytes, kWindowSize);
  EXPECT_NE(map.Word(0), kMapRefused);

  // Accesses are little-endian and may be unaligned. Bytes 11 22 33 44 at 0x10 read as 0x44332211,
  // the word at 0x11 reads 0x3322, and the byte at 0x13 reads 0x44.
  EXPECT_EQ(Call(kIoctlReadWindowDword, Words({0x10})).Word(0), 0x44332211u);
  EXPECT_EQ(Call(kIoctlReadWindowWord, Words({0x11})).Word(0), 0x00003322u);
  EXPECT_EQ(Call(kIoctlReadWindowByte, Words({0x13})).Word(0), 0x00000044u);

  EXPECT_EQ(Call(kIoctlWriteWindowDword, Words({0x20, 0xDDCCBBAA})).result, 0u);
  EXPECT_EQ(Call(kIoctlWriteWindowWord, Words({0x24, 0x99887766})).result, 0u);
  EXPECT_EQ(Call(kIoctlWriteWindowByte, Words({0x26, 0x12345655})).result, 0u);
  // The word write keeps 0x7766 and the byte write keeps 0x55. The byte at 0x27 was not written
  // and stays 0.
  EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical + 0x20, 8),
            (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD, 0x66, 0x77, 0x55, 0x00}));
}

// The second map neither asks the VMM nor replaces the first window.
TEST_F(LumiDriverTest, SecondMapAnswersTheFirstWindowUntilUnmap) {
  const Reply first = Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize}));
  const Reply second = Call(kIoctlMapPhysical, Words({0xF0000000, 0x2000}));
  EXPECT_EQ(second.result, 0u);
  EXPECT_EQ(second.bytes, 4u);
  EXPECT_EQ(second.Word(0), first.Word(0));
  EXPECT_EQ(vmm.MapRequests().size(), 1u);
  // Still the first window, with its size.
  EXPECT_EQ(Call(kIoctlReadWindowByte, Words({kWindowSize})).bytes, 0u);

  const Reply unmap = Call(kIoctlUnmap, {});
  EXPECT_EQ(unmap.result, 0u);
  EXPECT_EQ(unmap.bytes, 0u);
  EXPECT_EQ(Call(kIoctlReadWindowByte, Words({0})).bytes, 0u);
  vmm.WritePhysical(0xF0000000 + 0x1FFF, {0x5A});
  // After unmap a new map is requested, and its window is 0x2000 bytes, so offset 0x1FFF is
  // readable.
  const Reply third = Call(kIoctlMapPhysical, Words({0xF0000000, 0x2000}));
  EXPECT_NE(third.Word(0), first.Word(0));
  EXPECT_EQ(vmm.MapRequests().size(), 2u);
  EXPECT_EQ(Call(kIoctlReadWindowByte, Words({0x1FFF})).Word(0), 0x5Au);
}

TEST_F(LumiDriverTest, RefusedMapAnswersAllOnesAndRemembersNothing) {
  vmm.SetMapFails(true);
  const Reply refused = Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize}));
  // A refused map still succeeds as a command, answering four bytes of all ones.
  EXPECT_EQ(refused.result, 0u);
  EXPECT_EQ(refused.bytes, 4u);
  EXPECT_EQ(refused.Word(0), 0xFFFFFFFFu);
  EXPECT_EQ(Call(kIoctlReadWindowByte, Words({0})).bytes, 0u);

  vmm.SetMapFails(false);
  const Reply mapped = Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize}));
  EXPECT_NE(mapped.Word(0), 0xFFFFFFFFu);
  // The refused request was recorded too, so the later map is the second request.
  EXPECT_EQ(vmm.MapRequests().size(), 2u);
}

TEST_F(LumiDriverTest, MapOfARangeThatWrapsIsRefusedWithoutAskingTheSystem) {
  // 0xFFFFF000 plus 0x1001 passes 2^32, so the driver refuses before asking the VMM. Plus 0x1000
  // ends exactly at 2^32 and is mapped.
  EXPECT_EQ(Call(kIoctlMapPhysical, Words({0xFFFFF000, 0x1001})).Word(0), 0xFFFFFFFFu);
  EXPECT_TRUE(vmm.MapRequests().empty());
  // Up to the very end of the address space is fine.
  EXPECT_NE(Call(kIoctlMapPhysical, Words({0xFFFFF000, 0x1000})).Word(0), 0xFFFFFFFFu);
  EXPECT_EQ(vmm.MapRequests().size(), 1u);
}

struct EdgeCase {
  const char* description;
  AccessWidth width;
  uint32_t offset;
  bool inside;
};

TEST_F(LumiDriverTest, WindowAccessMustLieWhollyInsideTheWindow) {
  // An access is inside only if offset plus width is at most the window size, computed without
  // wrapping. Otherwise 0xFFFFFFFE plus 4 would wrap to 2 and look inside.
  const EdgeCase cases[] = {
      {"last byte", AccessWidth::Byte, kWindowSize - 1, true},
      {"byte just past", AccessWidth::Byte, kWindowSize, false},
      {"last word", AccessWidth::Word, kWindowSize - 2, true},
      {"word across the end", AccessWidth::Word, kWindowSize - 1, false},
      {"last doubleword", AccessWidth::Dword, kWindowSize - 4, true},
      {"doubleword across the end", AccessWidth::Dword, kWindowSize - 3, false},
      {"first doubleword", AccessWidth::Dword, 0, true},
      {"offset that wraps a doubleword", AccessWidth::Dword, 0xFFFFFFFE, false},
      {"offset that wraps a byte", AccessWidth::Byte, 0xFFFFFFFF, false},
  };
  // Both tables are indexed by width in bytes, so entries 0 and 3 are unused.
  const uint32_t readCode[] = {0, kIoctlReadWindowByte, kIoctlReadWindowWord, 0, kIoctlReadWindowDword};
  const uint32_t writeCode[] = {0, kIoctlWriteWindowByte, kIoctlWriteWindowWord, 0, kIoctlWriteWindowDword};
  ASSERT_EQ(Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize})).result, 0u);
  // The page behind the window, to see a write that goes too far.
  vmm.WritePhysical(kWindowPhysical - 4, std::vector<uint8_t>(kWindowSize + 8, 0xEE));
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.description);
    const auto width = static_cast<uint32_t>(c.width);
    const Reply read = Call(readCode[width], Words({c.offset}));
    EXPECT_EQ(read.result, 0u);
    EXPECT_EQ(read.bytes, c.inside ? width : 0u);
    if (!c.inside) {
      EXPECT_TRUE(read.Untouched());
    }

    // Writing zero marks inside accesses; an outside access must leave 0xEE. Refilling with 0xEE
    // afterwards restores the pattern for the next case.
    const Reply write = Call(writeCode[width], Words({c.offset, 0}));
    EXPECT_EQ(write.result, 0u);
    EXPECT_EQ(write.bytes, 0u);
    const std::vector<uint8_t> expected(width, c.inside ? 0x00 : 0xEE);
    EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical + c.offset, width), expected);
    vmm.WritePhysical(kWindowPhysical + c.offset, std::vector<uint8_t>(width, 0xEE));
  }
  // Nothing outside the window was written.
  EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical - 4, 4), std::vector<uint8_t>(4, 0xEE));
  EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical + kWindowSize, 4), std::vector<uint8_t>(4, 0xEE));
}

// ---- Buffers too short for the command ---------------------------------------------

struct BufferCase {
  const char* description;
  uint32_t code;
  std::vector<uint32_t> input;  // the words the command reads
  uint32_t outputNeeded;        // bytes of its answer
};

// The setup prepares client pages, a present PCI device and a mapped window, so that every command
// in the table could succeed when its buffers are large enough.
class LumiDriverBufferTest : public LumiDriverTest {
 protected:
  void SetUp() override {
    LumiDriverTest::SetUp();
    MapClientPages(0x410, 3);
    vmm.AddPciDevice("VEN_109E&DEV_036E", "0000", true);
    ASSERT_EQ(Call(kIoctlMapPhysical, Words({kWindowPhysical, kWindowSize})).result, 0u);
  }
  // Nothing the caller asked for reached the system.
  void ExpectNothingDone() {
    EXPECT_TRUE(vmm.PortAccesses().empty());
    EXPECT_TRUE(vmm.AllocationRequests().empty());
    EXPECT_EQ(vmm.TotalLocks(), 0u);
    // The one map request is the fixture's own; a refused map command added none.
    EXPECT_EQ(vmm.MapRequests().size(), 1u);  // the fixture's window
    EXPECT_TRUE(vmm.OpenedKeys().empty());
    // The window's first word is still zero, so no window write reached memory.
    EXPECT_EQ(vmm.ReadPhysical(kWindowPhysical, 4), std::vector<uint8_t>(4, 0));
  }
};

// Answer sizes come from the reply layouts. A one-entry memory reply is 20 + 8 = 28 bytes and
// three page entries make 44. Every read needs a four-byte output, even a byte read.
std::vector<BufferCase> BufferCases() {
  return {
      {"read port byte", kIoctlReadPortByte, {0x3F8}, 4},
      {"read port word", kIoctlReadPortWord, {0x3F8}, 4},
      {"read port doubleword", kIoctlReadPortDword, {0x3F8}, 4},
      {"write port byte", kIoctlWritePortByte, {0x3F8, 1}, 0},
      {"write port word", kIoctlWritePortWord, {0x3F8, 1}, 0},
      {"write port doubleword", kIoctlWritePortDword, {0x3F8, 1}, 0},
      {"find PCI device", kIoctlFindPciDevice, {0x109E, 0x036E}, 256},
      {"allocate contiguous", kIoctlAllocateMemory, {0, 4097, 1}, 28},
      {"lock three pages", kIoctlAllocateMemory, {0x410800, 0x1810, 0}, 44},
      {"free", kIoctlFreeMemory, {0, 0, 7}, 0},
      {"map", kIoctlMapPhysical, {0xF0000000, kWindowSize}, 4},
      {"read window doubleword", kIoctlReadWindowDword, {0}, 4},
      {"read window word", kIoctlReadWindowWord, {0}, 4},
      {"read window byte", kIoctlReadWindowByte, {0}, 4},
      {"write window doubleword", kIoctlWriteWindowDword, {0, 1}, 0},
      {"write window word", kIoctlWriteWindowWord, {0, 1}, 0},
      {"write window byte", kIoctlWriteWindowByte, {0, 1}, 0},
  };
}

TEST_F(LumiDriverBufferTest, InputShorterThanTheWordsReadIsRefused) {
  for (const BufferCase& c : BufferCases()) {
    SCOPED_TRACE(c.description);
    std::vector<uint8_t> input = Words(c.input);
    // Dropping the last byte leaves the input one byte short of the words the command reads.
    input.pop_back();
    const Reply reply = Call(c.code, input);
    EXPECT_EQ(reply.result, kResultBadInput);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
  }
  // A missing input buffer is an empty one, whatever its claimed size.
  uint32_t bytes = kUnsetCount;
  // Null input with a claimed size of 12 is still refused, because a missing buffer counts as
  // empty.
  const DIOCParams params{kIoctlWritePortByte, nullptr, 12, nullptr, 0, &bytes};
  EXPECT_EQ(driver.Control(kW32DeviceIoControl, &params), kResultBadInput);
  EXPECT_EQ(bytes, 0u);
  ExpectNothingDone();
}

TEST_F(LumiDriverBufferTest, OutputTooSmallForTheAnswerIsRefusedBeforeAnything) {
  for (const BufferCase& c : BufferCases()) {
    // Commands that answer nothing have no output size to undercut.
    if (c.outputNeeded == 0) continue;
    SCOPED_TRACE(c.description);
    // One byte short is refused before any work. The lock case must therefore work out its
    // three-page size from the address and size before locking anything.
    const Reply reply = Call(c.code, Words(c.input), c.outputNeeded - 1);
    EXPECT_EQ(reply.result, kResultBufferTooSmall);
    EXPECT_EQ(reply.bytes, 0u);
    EXPECT_TRUE(reply.Untouched());
  }
  ExpectNothingDone();
}

TEST_F(LumiDriverBufferTest, ExactBuffersAreEnough) {
  for (const BufferCase& c : BufferCases()) {
    SCOPED_TRACE(c.description);
    const Reply reply = Call(c.code, Words(c.input), c.outputNeeded);
    // Free of a descriptor never allocated: not found, but it was read.
    EXPECT_EQ(reply.result, c.code == kIoctlFreeMemory ? kResultNotFound : kResultSuccess);
    // Byte and word reads answer fewer bytes than the four they require.
    EXPECT_LE(reply.bytes, c.outputNeeded);
  }
}

}  // namespace
}  // namespace ttxtest

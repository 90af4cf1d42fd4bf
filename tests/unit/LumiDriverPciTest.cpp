// lumidrv's find PCI device command: the registry texts it builds, its
// search order, and the registry's and configuration manager's answers
// passed through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumiDriverTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx::driver;

using Strings = std::vector<std::string>;

// Find sends the vendor and device words and leaves 256 bytes of output room. TearDown adds a
// check that the search closed every registry key it opened.
class LumiDriverPciTest : public LumiDriverTest {
 protected:
  Reply Find(uint32_t vendor, uint32_t device) { return Call(kIoctlFindPciDevice, Words({vendor, device}), 256); }

  // Consecutive byte values starting at seed make any shifted or partial copy of the configuration
  // information fail the comparison.
  static CSimulatedVmm::PciInfo Info(uint8_t seed) {
    CSimulatedVmm::PciInfo info;
    for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<uint8_t>(seed + i);
    return info;
  }

  void TearDown() override {
    EXPECT_EQ(vmm.OpenRegistryKeys(), 0u) << "every key opened is closed";
    LumiDriverTest::TearDown();
  }
};

TEST_F(LumiDriverPciTest, PresentDeviceAnswersItsConfigurationInformation) {
  const std::string key = "VEN_109E&DEV_036E&SUBSYS_00000000&REV_11";
  // The last argument says whether the device is present. The returned device node is what the
  // enumerator call must name.
  const uint32_t devNode = vmm.AddPciDevice(key, "BUS_01&DEV_08&FUNC_00", true);
  const CSimulatedVmm::PciInfo info = Info(7);
  vmm.SetDeviceInfo(devNode, info);
  // Vendor and device are the low 16 bits of their words.
  const Reply reply = Find(0xABCD109E, 0x0001036E);
  ASSERT_EQ(reply.result, 0u);
  EXPECT_EQ(reply.bytes, 256u);
  EXPECT_EQ(reply.out, std::vector<uint8_t>(info.begin(), info.end()));
  // The search opens ENUM\PCI and then the matching device key. It locates "PCI\" key "\"
  // instance, and the answer comes from one enumerator call on the found node.
  EXPECT_EQ(vmm.OpenedKeys(), (Strings{"ENUM\\PCI", "ENUM\\PCI\\" + key}));
  EXPECT_EQ(vmm.LocatedIds(), (Strings{"PCI\\" + key + "\\BUS_01&DEV_08&FUNC_00"}));
  EXPECT_EQ(vmm.EnumeratorCalls(), (std::vector<CSimulatedVmm::EnumeratorCall>{{devNode, 0, 0, 256, 0}}));
}

struct KeyCase {
  const char* keyName;
  bool matches;
};

// The searched text is VEN_ and DEV_ with four upper-case hex digits each. It may appear anywhere
// in the key name, and the comparison is case-sensitive and needs both parts.
TEST_F(LumiDriverPciTest, DeviceKeysMatchByCaseSensitiveSubstringOfTheIdText) {
  // Vendor 0x00AB, device 0x000C: "VEN_00AB&DEV_000C".
  const KeyCase cases[] = {
      {"VEN_00AB&DEV_000C", true},
      {"VEN_00AB&DEV_000C&SUBSYS_12345678&REV_01", true},
      {"XVEN_00AB&DEV_000CX", true},
      {"ven_00ab&dev_000c", false},
      {"VEN_00ab&DEV_000C", false},
      {"VEN_AB&DEV_C", false},
      {"VEN_00AB&DEV_000D", false},
      {"VEN_00AB", false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keyName);
    // A fresh VMM and driver for each case make the located count reflect this key alone.
    CSimulatedVmm pciVmm;
    CLumiDriver pciDriver(pciVmm);
    ASSERT_EQ(pciDriver.Control(kSysDynamicDeviceInit, nullptr), 0u);
    pciVmm.AddPciDevice(c.keyName, "0000", true);
    const Reply reply = CallOn(pciDriver, kIoctlFindPciDevice, Words({0x00AB, 0x000C}), 256);
    EXPECT_EQ(reply.result, c.matches ? kResultSuccess : kResultNotFound);
    EXPECT_EQ(pciVmm.LocatedIds().size(), c.matches ? 1u : 0u);
  }
}

TEST_F(LumiDriverPciTest, KeyPresentButDeviceAbsentAnswers5) {
  // The key and instance exist but the device is not present, so it is located and then skipped,
  // and the enumerator is never asked.
  vmm.AddPciDevice("VEN_109E&DEV_036E", "BUS_00&DEV_0A&FUNC_00", false);
  const Reply reply = Find(0x109E, 0x036E);
  EXPECT_EQ(reply.result, kResultNotFound);
  EXPECT_EQ(reply.bytes, 0u);
  EXPECT_TRUE(reply.Untouched());
  EXPECT_EQ(vmm.LocatedIds(), (Strings{"PCI\\VEN_109E&DEV_036E\\BUS_00&DEV_0A&FUNC_00"}));
  EXPECT_TRUE(vmm.EnumeratorCalls().empty());
}

// Traced: keys of other vendors are not opened. REV_02 is opened and A and B are located but
// absent, then REV_11 is opened, C is absent and D is present, so the search stops. E and REV_12
// are never touched.
TEST_F(LumiDriverPciTest, SearchesKeysThenInstancesInOrderAndStopsAtTheFirstLocated) {
  vmm.AddPciDevice("VEN_8086&DEV_7000", "0", true);  // another device
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_02", "A", false);
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_02", "B", false);
  vmm.AddPciDevice("VEN_1234&DEV_5678", "0", true);  // another device
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_11", "C", false);
  const uint32_t wanted = vmm.AddPciDevice("VEN_109E&DEV_036E&REV_11", "D", true);
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_11", "E", true);
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_12", "F", true);

  const Reply reply = Find(0x109E, 0x036E);
  ASSERT_EQ(reply.result, 0u);
  EXPECT_EQ(vmm.OpenedKeys(),
            (Strings{"ENUM\\PCI", "ENUM\\PCI\\VEN_109E&DEV_036E&REV_02", "ENUM\\PCI\\VEN_109E&DEV_036E&REV_11"}));
  EXPECT_EQ(vmm.LocatedIds(), (Strings{"PCI\\VEN_109E&DEV_036E&REV_02\\A", "PCI\\VEN_109E&DEV_036E&REV_02\\B",
                                       "PCI\\VEN_109E&DEV_036E&REV_11\\C", "PCI\\VEN_109E&DEV_036E&REV_11\\D"}));
  ASSERT_EQ(vmm.EnumeratorCalls().size(), 1u);
  EXPECT_EQ(vmm.EnumeratorCalls()[0].devNode, wanted);
}

TEST_F(LumiDriverPciTest, PciTreeThatCannotBeOpenedAnswersTheRegistryError) {
  // No ENUM\PCI at all.
  Reply reply = Find(0x109E, 0x036E);
  // The registry's own error is the answer when ENUM\PCI cannot be opened.
  EXPECT_EQ(reply.result, kRegFileNotFound);
  EXPECT_EQ(reply.bytes, 0u);
  EXPECT_TRUE(reply.Untouched());

  vmm.AddPciDevice("VEN_109E&DEV_036E", "0000", true);
  // Any error from opening the tree, here 1010, is passed through unchanged, and no instance is
  // located.
  vmm.FailRegistryOpen("ENUM\\PCI", 1010 /* ERROR_BADKEY */);
  reply = Find(0x109E, 0x036E);
  EXPECT_EQ(reply.result, 1010u);
  EXPECT_TRUE(vmm.LocatedIds().empty());
}

TEST_F(LumiDriverPciTest, EmptyPciTreeAnswers5) {
  vmm.AddRegistryKey("ENUM\\PCI");
  EXPECT_EQ(Find(0x109E, 0x036E).result, kResultNotFound);
}

// Failing to open the first matching key ends the search. REV_11 is never located, and the two
// opens are the tree and that failed key.
TEST_F(LumiDriverPciTest, DeviceKeyThatCannotBeOpenedEndsTheSearch) {
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_02", "0000", true);
  vmm.AddPciDevice("VEN_109E&DEV_036E&REV_11", "0000", true);
  vmm.FailRegistryOpen("ENUM\\PCI\\VEN_109E&DEV_036E&REV_02", 1010);
  const Reply reply = Find(0x109E, 0x036E);
  EXPECT_EQ(reply.result, kResultNotFound);
  EXPECT_TRUE(vmm.LocatedIds().empty());
  EXPECT_EQ(vmm.OpenedKeys().size(), 2u);
}

TEST_F(LumiDriverPciTest, EnumeratorErrorIsTheAnswer) {
  vmm.AddPciDevice("VEN_109E&DEV_036E", "0000", true);
  // The configuration manager's error becomes the answer, and nothing is copied out.
  vmm.SetEnumeratorResult(kCrFailure);
  const Reply reply = Find(0x109E, 0x036E);
  EXPECT_EQ(reply.result, kCrFailure);
  EXPECT_EQ(reply.bytes, 0u);
  EXPECT_TRUE(reply.Untouched());

  // Searching again finds the same device node.
  vmm.SetEnumeratorResult(kCrSuccess);
  EXPECT_EQ(Find(0x109E, 0x036E).result, 0u);
  ASSERT_EQ(vmm.EnumeratorCalls().size(), 2u);
  // The retry repeats the enumerator call with the same node and the same arguments.
  EXPECT_EQ(vmm.EnumeratorCalls()[0], vmm.EnumeratorCalls()[1]);
}

}  // namespace
}  // namespace ttxtest

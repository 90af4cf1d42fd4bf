// Find PCI device (see PciSearch.h).
#include "PciSearch.h"

#include <cstdio>
#include <string>

namespace ttx::driver {
namespace {

// "%s\%s": one registry key or device identifier below another.
std::string Below(const std::string& parent, const std::string& child) { return parent + '\\' + child; }

// "VEN_%04X&DEV_%04X"
std::string PciIdText(uint16_t vendor, uint16_t device) {
  char text[sizeof "VEN_0000&DEV_0000"];
  std::snprintf(text, sizeof text, "VEN_%04X&DEV_%04X", static_cast<unsigned>(vendor), static_cast<unsigned>(device));
  return text;
}

// The first instance below the open device key `key` whose device node is
// located.
bool LocateInstance(IVmmServices& vmm, uint32_t key, const std::string& deviceKey, uint32_t* devNode) {
  std::string instance;
  for (uint32_t index = 0; vmm.RegEnumKey(key, index, &instance) == kRegSuccess; ++index) {
    if (vmm.CmLocateDevNode(Below(Below("PCI", deviceKey), instance), devNode) == kCrSuccess) return true;
  }
  return false;
}

// kResultSuccess with `*devNode` set, kResultNotFound, or the registry's error.
uint32_t LocatePciDevNode(IVmmServices& vmm, uint16_t vendor, uint16_t device, uint32_t* devNode) {
  const std::string pciPath = "ENUM\\PCI";
  uint32_t pciKey = 0;
  const uint32_t opened = vmm.RegOpenKey(pciPath, &pciKey);
  if (opened != kRegSuccess) return opened;
  const std::string idText = PciIdText(vendor, device);
  bool located = false;
  std::string deviceKey;
  for (uint32_t index = 0; !located && vmm.RegEnumKey(pciKey, index, &deviceKey) == kRegSuccess; ++index) {
    if (deviceKey.find(idText) == std::string::npos) continue;
    uint32_t key = 0;
    if (vmm.RegOpenKey(Below(pciPath, deviceKey), &key) != kRegSuccess) break;
    located = LocateInstance(vmm, key, deviceKey, devNode);
    vmm.RegCloseKey(key);
  }
  vmm.RegCloseKey(pciKey);
  return located ? kResultSuccess : kResultNotFound;
}

}  // namespace

CommandAnswer FindPciDevice(IVmmServices& vmm, CCommandBuffers& io, uint32_t* lastDevNode) {
  uint32_t words[2];
  if (!io.ReadInput(2, words)) return Failed(kResultBadInput);
  if (!io.OutputHolds(kPciInfoSize)) return Failed(kResultBufferTooSmall);
  uint32_t devNode = 0;
  const uint32_t located =
      LocatePciDevNode(vmm, static_cast<uint16_t>(words[0]), static_cast<uint16_t>(words[1]), &devNode);
  if (located != kResultSuccess) return Failed(located);
  *lastDevNode = devNode;
  // Read into our own buffer so that a failing enumerator leaves the
  // caller's output untouched.
  uint8_t info[kPciInfoSize] = {};
  const uint32_t result = vmm.CmCallEnumeratorFunction(devNode, 0, 0, info, kPciInfoSize, 0);
  if (result != kCrSuccess) return Failed(result);
  io.PutBytes(0, info, kPciInfoSize);
  return Answered(kPciInfoSize);
}

}  // namespace ttx::driver

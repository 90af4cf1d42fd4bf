// The proxy program's command line and its choice of packet source.
#include <gtest/gtest.h>

#include "ProxyCommandLine.h"

namespace {

using ttx::proxy::AcquisitionSettings;
using ttx::proxy::ChoosePacketSource;
using ttx::proxy::PacketSourceKind;
using ttx::proxy::ParseProxyMode;
using ttx::proxy::ProxyMode;

// Each case pairs a wide command line with the mode ParseProxyMode must return for it.
struct ModeCase {
  const wchar_t* commandLine;
  ProxyMode expected;
};

// Together the cases fix the rules: a switch begins at a slash or hyphen, its word matches in any
// case, a switch matching nothing is skipped, and any text after the word, including another
// slash, turns the line into plain Run.
TEST(ProxyCommandLineTest, SwitchesAfterSlashOrHyphenInAnyCase) {
  const ModeCase cases[] = {
      {L"/RegServer", ProxyMode::RegServer},
      {L"-regserver", ProxyMode::RegServer},
      {L"/UNREGSERVER", ProxyMode::UnregServer},
      {L"-UnregServer", ProxyMode::UnregServer},
      // A switch that matches nothing is skipped; a later one still counts.
      {L"/s /RegServer", ProxyMode::RegServer},
      {L"-x-unregserver", ProxyMode::UnregServer},
      // The rest of the text must be the word alone.
      {L"/RegServer now", ProxyMode::Run},
      {L"/RegServer/", ProxyMode::Run},
      {L"RegServer", ProxyMode::Run},
      {L"", ProxyMode::Run},
      {L"-Embedding", ProxyMode::Run},
      {L"/PROCESSID:{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}", ProxyMode::Run},
      {L"{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}", ProxyMode::Run},
  };
  for (const ModeCase& c : cases) {
    // The command line goes into every failure message, since the cases share one loop.
    SCOPED_TRACE(testing::Message() << "command line \"" << c.commandLine << '"');
    EXPECT_EQ(ParseProxyMode(c.commandLine), c.expected);
  }
}

// The settings appear in this order: registry key present, device name, dump file set, optional
// record flag.
struct SourceCase {
  const char* description;
  AcquisitionSettings settings;
  PacketSourceKind expected;
};

// From the cases: without a key the capture graph is used. A dump file with no record flag or a
// zero one means playback, whatever the device. A nonzero flag means recording, through the OEM
// library only for its exact name. The OEM name must match exactly, case and trailing space
// included.
TEST(ProxyCommandLineTest, PacketSourceFromRegistrySettings) {
  const SourceCase cases[] = {
      {"no key: capture graph with the first device", {false, L"", true, std::nullopt},
       PacketSourceKind::CaptureGraph},
      {"nothing set", {true, L"", false, std::nullopt}, PacketSourceKind::CaptureGraph},
      {"dump file without record flag: playback", {true, L"", true, std::nullopt}, PacketSourceKind::Playback},
      {"dump file, record flag 0: playback", {true, L"", true, 0u}, PacketSourceKind::Playback},
      {"playback whatever the device", {true, L"Harnwick Proprietary", true, std::nullopt},
       PacketSourceKind::Playback},
      {"recording: capture graph", {true, L"", true, 1u}, PacketSourceKind::CaptureGraph},
      {"recording from the OEM library", {true, L"Harnwick Proprietary", true, 7u}, PacketSourceKind::Oem},
      {"OEM device", {true, L"Harnwick Proprietary", false, std::nullopt}, PacketSourceKind::Oem},
      {"record flag without dump file is ignored", {true, L"Harnwick Proprietary", false, 0u},
       PacketSourceKind::Oem},
      {"OEM name in another case: a capture device of that name", {true, L"harnwick proprietary", false, std::nullopt},
       PacketSourceKind::CaptureGraph},
      {"OEM name with more text", {true, L"Harnwick Proprietary ", false, std::nullopt},
       PacketSourceKind::CaptureGraph},
      {"named capture device", {true, L"Velmor Capture", false, std::nullopt}, PacketSourceKind::CaptureGraph},
  };
  for (const SourceCase& c : cases) {
    // The case's description labels any failure from this loop.
    SCOPED_TRACE(c.description);
    EXPECT_EQ(ChoosePacketSource(c.settings), c.expected);
  }
}

}  // namespace

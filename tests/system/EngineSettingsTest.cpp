// The engine's registry configuration and dump recording, through
// lumiserver.dll under Wine: HKEY_LOCAL_MACHINE
// "Software\Velmor Tessaline\lumiview" is read when the engine is created,
// wrong-typed values take their defaults, and a dump file named there gets
// the file header at once and one record per frame received.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "HResultAssertions.h"
#include "LumiServerTestSupport.h"
#include "TestPaths.h"
#include "TextConversion.h"

namespace {

using ttxtest::CLumiServerDll;
using ttxtest::CTestSourceTuner;
using ttxtest::Packet;

// The key under HKEY_LOCAL_MACHINE that a new engine reads; RegSetKeyValueW creates it when
// absent, so no test has to set it up first.
constexpr wchar_t kKey[] = L"Software\\Velmor Tessaline\\lumiview";
// Every value any case writes; ClearValues deletes each of them by name, so that no setting
// outlives the test that wrote it.
const wchar_t* const kValueNames[] = {L"Force Serial", L"Ignore Update", L"Record Dump File", L"Dump File"};

// One registry value as a test writes it.
struct RegValue {
  // Name of the value under kKey.
  const wchar_t* name;
  DWORD type;
  std::vector<BYTE> data;
};

// Lays the DWORD out low byte first, as REG_DWORD stores it: 0x100 becomes {0x00, 0x01, 0x00,
// 0x00}.
RegValue Dword(const wchar_t* name, DWORD value) {
  return {name, REG_DWORD, {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}};
}
// Stores the wide text with its terminating null, so L"1" takes two wide characters; the type can
// be changed, though the cases here keep REG_SZ.
RegValue Text(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  // The byte count is the length plus one wide character for the terminator; without it the stored
  // string would lack its null.
  return {name, type, std::vector<BYTE>(bytes, bytes + (value.size() + 1) * sizeof(wchar_t))};
}
// Raw bytes under any type, for the wrong-typed and too-short cases.
RegValue Bytes(const wchar_t* name, DWORD type, std::vector<BYTE> data) { return {name, type, std::move(data)}; }

// Each test starts from a cleared key and a freshly loaded DLL, and must create its engine only
// after writing the values it wants read.
class EngineSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp skips the test body, so nothing runs without the DLL.
    ASSERT_TRUE(m_dll.Loaded()) << "lumiserver.dll not found below TTX_TEST_BIN_DIR";
    // Paired with CoUninitialize in TearDown.
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // Clearing before each test as well as after it removes values left by an earlier run that
    // ended early.
    ClearValues();
  }
  void TearDown() override {
    // Removes this test's values before the next one writes its own.
    ClearValues();
    CoUninitialize();
  }

  static void ClearValues() {
    // The result is ignored: deleting a value that was never written is not a failure here.
    for (const wchar_t* name : kValueNames) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, name);
  }
  static void Write(const std::vector<RegValue>& values) {
    for (const RegValue& v : values) {
      // A failing write marks the test failed and leaves Write at once, skipping the remaining
      // values.
      ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, v.name, v.type, v.data.data(),
                                static_cast<DWORD>(v.data.size())),
                ERROR_SUCCESS);
    }
  }

  // A server on a new engine, caching from m_source.
  void StartServer() {
    // S_OK from canUnloadNow is taken as no engine alive, so the one created next reads the
    // registry afresh.
    ASSERT_HR(m_dll.canUnloadNow(), S_OK) << "no engine left from before";
    ASSERT_HR(m_dll.Create(CLSID_lumiserver, IID_ITeletextServer, m_server.Receive()), S_OK);
    // The same source object is passed for both arguments.
    ASSERT_HR(m_server->StartCache(m_source.Unknown(), m_source.Unknown()), S_OK);
  }
  // Ends the engine (and with it the recording).
  void StopServer() {
    // Releasing the only reference ends the engine; the recording tests read the dump file only
    // after this.
    m_server.Release();
    // An EXPECT, so a lingering engine is reported without stopping the test's later checks.
    EXPECT_HR(m_dll.canUnloadNow(), S_OK) << "the engine ended";
  }

  CLumiServerDll m_dll;
  // Delivers frames of packets to the engine through its notify interface.
  CTestSourceTuner m_source;
  ComPtr<ITeletextServer> m_server;
};

// ---- Force Serial and Ignore Update ------------------------------------------------------

struct SettingsCase {
  // Also the instantiated test's name suffix.
  const char* name;
  std::vector<RegValue> values;
  bool serial;        // every page taken as serial
  bool keepsUpdates;  // retransmissions merged, never wiped
};

// Each SettingsCase runs TakeEffectOnTheNewEngine once.
class SettingsValuesTest : public EngineSettingsTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsValuesTest, TakeEffectOnTheNewEngine) {
  // Written before StartServer, since the values are read only when the engine is created.
  Write(GetParam().values);
  StartServer();

  // Page 1/10 is followed by a header of magazine 2 only: that ends it when
  // every page is serial, and leaves it under assembly otherwise.
  ttxtest::HeaderFields header;
  // Page 1/10 as the test's comment names it.
  header.page = 0x10;
  std::vector<Packet> packets = ttxtest::PagePackets(header, {{1, "SERIAL"}});
  ttxtest::HeaderFields other;
  // Only the magazine differs from the first header.
  other.magazine = 2;
  packets.push_back(ttxtest::Header(other));
  ASSERT_HR(m_source.Deliver(packets), S_OK);
  // With serial off the row stays unavailable, and RowOneOf returns the bracketed text instead of
  // "SERIAL".
  EXPECT_EQ(ttxtest::RowOneOf(m_server.Get(), 0x10),
            GetParam().serial ? ttxtest::Padded("SERIAL") : std::string("<hr 0x00000001>"));

  // Page 1/20 with rows 1 and 2, then again with row 1 only (no update bit):
  // row 2 is wiped unless updates are kept.
  header.page = 0x20;
  // First transmission of page 1/20, rows 1 and 2, followed by a time filler.
  packets = ttxtest::PagePackets(header, {{1, "FIRST"}, {2, "ROW TWO"}});
  packets.push_back(ttxtest::TimeFiller(1));
  // The retransmission carries row 1 alone.
  std::vector<Packet> again = ttxtest::PagePackets(header, {{1, "AGAIN"}});
  again.push_back(ttxtest::TimeFiller(1));
  ASSERT_HR(m_source.Deliver(packets), S_OK);
  ASSERT_HR(m_source.Deliver(again), S_OK);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  ASSERT_HR(m_server->GetTeletextPage(0, 1, 0x20, &subPage, &page, -1), S_OK);
  // Display[0] holds row 1, which both transmissions carry.
  EXPECT_EQ(ttxtest::RowText(page.Display[0]), ttxtest::Padded("AGAIN"));
  if (GetParam().keepsUpdates) {
    EXPECT_EQ(ttxtest::RowText(page.Display[1]), ttxtest::Padded("ROW TWO"));
  } else {
    EXPECT_TRUE(ttx::IsRowEmpty(page.Display[1])) << "wiped";
  }
  StopServer();
}

// Any nonzero DWORD turns a setting on, as 7 and 0x100 show; a string, a QWORD, binary data or a
// two-byte DWORD leaves the default.
INSTANTIATE_TEST_SUITE_P(
    Registry, SettingsValuesTest,
    testing::Values(SettingsCase{"Defaults", {}, false, false},
                    SettingsCase{"ForceSerial", {Dword(L"Force Serial", 1)}, true, false},
                    SettingsCase{"IgnoreUpdate", {Dword(L"Ignore Update", 1)}, false, true},
                    SettingsCase{"BothNonZero", {Dword(L"Force Serial", 7), Dword(L"Ignore Update", 0x100)}, true, true},
                    SettingsCase{"BothZero", {Dword(L"Force Serial", 0), Dword(L"Ignore Update", 0)}, false, false},
                    SettingsCase{"ForceSerialAsString", {Text(L"Force Serial", L"1")}, false, false},
                    SettingsCase{"ForceSerialAsQword", {Bytes(L"Force Serial", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0})},
                                 false, false},
                    SettingsCase{"IgnoreUpdateAsBinary", {Bytes(L"Ignore Update", REG_BINARY, {1, 0, 0, 0})}, false,
                                 false},
                    SettingsCase{"IgnoreUpdateTooShort", {Bytes(L"Ignore Update", REG_DWORD, {1, 0})}, false, false}),
    [](const testing::TestParamInfo<SettingsCase>& param) { return std::string(param.param.name); });

// ---- Dump recording -----------------------------------------------------------------------

std::string Contents(const std::string& path) {
  // Binary mode keeps the bytes exactly as written.
  std::ifstream in(path, std::ios::binary);
  // The marker can never equal the header, so a missing file fails every comparison with kHeader.
  if (!in) return "<absent>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The expected file start, built from the dump format's own header constant.
const std::string kHeader(ttx::kDumpFileHeader, ttx::kDumpHeaderSize);

struct Frame {
  std::vector<Packet> packets;
  // The status delivered with the packets; even a frame with an error status is expected to be
  // recorded.
  WstStatus status;
};

TEST_F(EngineSettingsTest, RecordsEveryFrameIntoTheDumpFile) {
  const std::string path = ttxtest::ScratchFile("recorded.ttd");
  {
    // A longer file already at the path: the exact size check below fails unless the engine
    // replaces it rather than appending.
    std::ofstream old(path, std::ios::binary);
    old << std::string(100, 'x');  // an older file is replaced
  }
  // Widen turns the narrow scratch path into the wide text REG_SZ holds.
  Write({Dword(L"Record Dump File", 1), Text(L"Dump File", ttx::Widen(path))});
  StartServer();
  // Read while the engine still runs, so the header is written at creation, not when the engine
  // ends.
  EXPECT_EQ(Contents(path), kHeader) << "the header is on disk before the first frame";

  const std::vector<Frame> frames = {
      {ttxtest::PageOf(0x30, "RECORDED"), ST_OK},  // 3 packets
      {{}, ST_OK},
      {{ttxtest::DisplayRow(1, 2, "LOST")}, ST_BUFFER_OVERFLOW},
      {{ttxtest::TimeFiller(2), ttxtest::TimeFiller(3)}, ST_CHANNEL_CHANGE},
  };
  for (const Frame& f : frames) {
    ASSERT_HR(m_source.Deliver(f.packets, f.status), S_OK);
    // Address comparison picks out the first frame; the cache is checked only there.
    if (&f == &frames[0]) {
      EXPECT_EQ(ttxtest::RowOneOf(m_server.Get(), 0x30), ttxtest::Padded("RECORDED")) << "frames reach the cache";
    }
  }
  // The file is read only after the engine has ended.
  StopServer();

  const std::string bytes = Contents(path);
  size_t expectedSize = kHeader.size();
  // Worked size: frames of 3, 0, 1 and 2 packets give header + 4 prefixes + 6 × 42 = header + 4
  // prefixes + 252 bytes; the empty frame still costs its prefix.
  for (const Frame& f : frames) expectedSize += ttx::kDumpRecordPrefixSize + f.packets.size() * 42;
  EXPECT_EQ(bytes.size(), expectedSize);
  ttx::CMemoryByteSource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ttx::CDumpReader reader(source);
  auto frame = std::make_unique<ttx::DumpFrame>();
  uint32_t lastStamp = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    ttx::DumpRecord record;
    // The reader's fault message tells why a record failed to parse.
    ASSERT_EQ(reader.Next(record, *frame), ttx::DumpStatus::Record) << reader.Fault().message;
    // The record's row count equals the packets delivered in that frame, zero included.
    ASSERT_EQ(record.rows, static_cast<int>(frames[i].packets.size()));
    for (int r = 0; r < record.rows; ++r) {
      // Each row holds the packet's 42 bytes unchanged.
      EXPECT_EQ(std::memcmp(frame->rows[r], frames[i].packets[r].data(), 42), 0) << "packet " << r;
    }
    if (i > 0) {
      // The subtraction is unsigned: a stamp lower than the last wraps to a huge value and fails
      // the 60000 bound, so this catches falling stamps as well as jumps.
      EXPECT_LE(record.stamp - lastStamp, 60000u) << "stamps rise with the tick count";
    }
    lastStamp = record.stamp;
  }
  ttx::DumpRecord end;
  // Exactly four records, then the end of the file.
  EXPECT_EQ(reader.Next(end, *frame), ttx::DumpStatus::End);
  std::remove(path.c_str());
}

TEST_F(EngineSettingsTest, FramesTheFormatCannotHoldAreLeftOut) {
  const std::string path = ttxtest::ScratchFile("negative.ttd");
  Write({Dword(L"Record Dump File", 1), Text(L"Dump File", ttx::Widen(path))});
  StartServer();
  BYTE packet[1][42] = {};
  // A count of -3 sent straight through the notify interface, which Deliver would not produce.
  ASSERT_HR(m_source.notify->TeletextData(-3, packet, ST_OK), S_OK);
  ASSERT_HR(m_source.Deliver({ttxtest::TimeFiller(1)}), S_OK);
  StopServer();
  const std::string bytes = Contents(path);
  // Worked size: header + one prefix + 42 bytes, the record of the time-filler frame alone.
  ASSERT_EQ(bytes.size(), kHeader.size() + ttx::kDumpRecordPrefixSize + 42)
      << "only the frame of one packet; the file stays readable";
  // The header is intact, so the file stays readable by CDumpReader.
  EXPECT_EQ(bytes.compare(0, kHeader.size(), kHeader), 0);
  std::remove(path.c_str());
}

// Settings under which nothing may be recorded into `path`.
struct NoRecordingCase {
  const char* name;
  // Builds the values from the case's own path, which exists only once the test has run
  // ScratchFile.
  std::vector<RegValue> (*values)(const std::wstring& path);
};

class NoRecordingTest : public EngineSettingsTest, public testing::WithParamInterface<NoRecordingCase> {};

TEST_P(NoRecordingTest, LeavesTheFileAlone) {
  // A file name per case keeps the cases from sharing a path.
  const std::string path = ttxtest::ScratchFile(std::string("norecord-") + GetParam().name + ".ttd");
  Write(GetParam().values(ttx::Widen(path)));
  StartServer();
  ASSERT_HR(m_source.Deliver(ttxtest::PageOf(0x31, "NOT RECORDED")), S_OK);
  EXPECT_EQ(ttxtest::RowOneOf(m_server.Get(), 0x31), ttxtest::Padded("NOT RECORDED")) << "the server works";
  StopServer();
  // The file must not exist even after the engine has ended.
  EXPECT_EQ(Contents(path), "<absent>");
}

INSTANTIATE_TEST_SUITE_P(
    Registry, NoRecordingTest,
    testing::Values(
        NoRecordingCase{"RecordingOff",
                        [](const std::wstring& p) {
                          // Recording switched off explicitly, with a valid file name present.
                          return std::vector<RegValue>{Dword(L"Record Dump File", 0), Text(L"Dump File", p)};
                        }},
        NoRecordingCase{"RecordingMissing",
                        [](const std::wstring& p) { return std::vector<RegValue>{Text(L"Dump File", p)}; }},
        NoRecordingCase{"RecordingAsString",
                        [](const std::wstring& p) {
                          // The switch written as text, which does not count as on.
                          return std::vector<RegValue>{Text(L"Record Dump File", L"1"), Text(L"Dump File", p)};
                        }},
        NoRecordingCase{"DumpFileAsBinary",
                        [](const std::wstring& p) {
                          // The same bytes as the REG_SZ text, but typed REG_BINARY.
                          const RegValue text = Text(L"Dump File", p);
                          return std::vector<RegValue>{Dword(L"Record Dump File", 1),
                                                       Bytes(L"Dump File", REG_BINARY, text.data)};
                        }},
        NoRecordingCase{"DumpFileInAMissingFolder",
                        [](const std::wstring& p) {
                          // The file goes into a folder that does not exist, so it cannot be
                          // created; nothing may appear at the plain path either.
                          return std::vector<RegValue>{Dword(L"Record Dump File", 1),
                                                       Text(L"Dump File", p + L".missing\\dump.ttd")};
                        }}),
    [](const testing::TestParamInfo<NoRecordingCase>& param) { return std::string(param.param.name); });

TEST_F(EngineSettingsTest, AnEmptyDumpFileNameRecordsNothing) {
  // Recording on, but the name is an empty string.
  Write({Dword(L"Record Dump File", 1), Text(L"Dump File", L"")});
  StartServer();
  ASSERT_HR(m_source.Deliver(ttxtest::PageOf(0x32, "NO FILE")), S_OK);
  // The server still serves pages with recording on and no file to write.
  EXPECT_EQ(ttxtest::RowOneOf(m_server.Get(), 0x32), ttxtest::Padded("NO FILE"));
  StopServer();
}

}  // namespace

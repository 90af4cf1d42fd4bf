// Cache files written when caching stops, under Wine: governed by the
// user's "Caching" value, one file per named station from 1 up, station
// names that would steer the path skipped, stations never received leaving
// their older files alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CacheFile.h"
#include "CacheSaver.h"
#include "ComPtr.h"
#include "DumpFile.h"
#include "EngineTestSupport.h"
#include "ExternalTuner.h"
#include "HResultAssertions.h"
#include "ServerTestSupport.h"
#include "TestSourceTuner.h"
#include "TeletextServer.h"
#include "TvTuner.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

void SetCaching(const DWORD* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velmor Tessaline\\Teletext", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value) {
    RegSetValueExW(key, L"Caching", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
  } else {
    RegDeleteValueW(key, L"Caching");
  }
  RegCloseKey(key);
}

// "Caching" stored with any registry type and data.
void SetCachingValue(DWORD type, const std::vector<BYTE>& data) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Velmor Tessaline\\Teletext", L"Caching", type,
                            data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

std::vector<std::wstring> FilesIn(const std::wstring& directory) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(files.begin(), files.end());
  return files;
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return "<missing>";
  char buffer[4096];
  for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, read);
  std::fclose(file);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

class CacheSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    for (const std::wstring& file : FilesIn(CacheDirectory())) DeleteFileW((CacheDirectory() + L"\\" + file).c_str());
    DeleteFileW((CacheDirectory() + L"\\..\\EVIL.ttc").c_str());
    ASSERT_HR(CTeletextServer::Create(m_server.Receive()), S_OK);
    ASSERT_HR(CTeletext::Acquire(m_engine.Receive()), S_OK);
  }
  void TearDown() override {
    SetCaching(nullptr);
    m_server.Release();
    m_engine.Release();
    CoUninitialize();
  }

  HRESULT StartCache(ttxtest::CTestSourceTuner& tuner) {
    return m_server->StartCache(tuner.Unknown(), static_cast<ITvTuner*>(&tuner));
  }

  // Receives one page (magazine 1, page 0x00 + station) as `station`.
  void ReceiveAs(short station, const char* row1 = "CACHED") {
    m_engine->Engine().SetCurrentStation(station);
    HeaderFields h;
    h.page = station;
    ttxtest::DeliverFrame(*m_engine, ttxtest::EndedPage(h, row1));
  }

  // Row 1 of page 1xx (xx = `page`) read back from the cache file `file`
  // into station 9.
  std::string RowOneFromFile(const std::wstring& file, int page) {
    FILE* opened = _wfopen((CacheDirectory() + L"\\" + file).c_str(), L"rb");
    if (!opened) return "<no file>";
    ttx::CStdioByteSource source(opened);
    ttx::CacheFileFault fault;
    const bool loaded = m_engine->Engine().LoadChannel(9, source, fault);
    std::fclose(opened);
    if (!loaded) return "<refused: " + fault.message + ">";
    TELETEXT_PAGE record;
    BYTE subPage = 0;
    if (m_server->GetTeletextPage(9, 1, static_cast<BYTE>(page), &subPage, &record, -1) != S_OK) return "<no page>";
    return ttxtest::RowText(record.Display[0]);
  }

  ttxtest::CTestSourceTuner m_tuner{{L"ZERO", L"ONE", L"..\\EVIL", L"THREE", L"NUL"}};
  // Names as tuners report them: padded with spaces, ending in dots.
  ttxtest::CTestSourceTuner m_paddingTuner{{L"ZERO", L"BBC1   ", L"ITV.", L"..", L"C4 . "}};
  ComPtr<ITeletextServer> m_server;
  ComPtr<CTeletext> m_engine;
};

TEST_F(CacheSaveTest, StopWritesOneFilePerReceivedNamedStationFromOneUp) {
  const DWORD on = 1;
  SetCaching(&on);
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  for (short station : {0, 1, 2, 3, 4}) ReceiveAs(station);
  ASSERT_HR(m_server->StopCache(), S_OK);

  EXPECT_EQ(FilesIn(CacheDirectory()), (std::vector<std::wstring>{L"ONE.ttc", L"THREE.ttc"}))
      << "station 0 is never saved; '..\\EVIL' and 'NUL' are not usable file names";
  EXPECT_EQ(GetFileAttributesW((CacheDirectory() + L"\\..\\EVIL.ttc").c_str()), INVALID_FILE_ATTRIBUTES)
      << "nothing written outside the cache folder";

  // The file reads back into a station's cache with its page.
  FILE* file = _wfopen((CacheDirectory() + L"\\THREE.ttc").c_str(), L"rb");
  ASSERT_NE(file, nullptr);
  ttx::CStdioByteSource source(file);
  ttx::CacheFileFault fault;
  EXPECT_TRUE(m_engine->Engine().LoadChannel(9, source, fault)) << fault.message;
  std::fclose(file);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  EXPECT_HR(m_server->GetTeletextPage(9, 1, 3, &subPage, &page, -1), S_OK);
  EXPECT_EQ(ttxtest::RowText(page.Display[0]), ttxtest::Padded("CACHED"));
}

TEST_F(CacheSaveTest, NothingIsWrittenWithoutCaching) {
  const DWORD off = 0;
  for (const DWORD* setting : {static_cast<const DWORD*>(nullptr), &off}) {
    SetCaching(setting);
    ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
    ReceiveAs(1);
    ASSERT_HR(m_server->StopCache(), S_OK);
    EXPECT_TRUE(FilesIn(CacheDirectory()).empty());
  }
}

// A name that ends in spaces or dots is still a file of its own once the
// extension follows: nothing is stripped, nothing leaves the folder.
TEST_F(CacheSaveTest, NamesEndingInSpacesOrDotsKeepTheirFiles) {
  const DWORD on = 1;
  SetCaching(&on);
  ASSERT_HR(StartCache(m_paddingTuner), S_OK);
  const char* rows[] = {"", "PADDED", "DOTTED", "DOTS ONLY", "DOT SPACE"};
  for (short station : {1, 2, 3, 4}) ReceiveAs(station, rows[station]);
  ASSERT_HR(m_server->StopCache(), S_OK);

  const std::wstring files[] = {L"", L"BBC1   .ttc", L"ITV..ttc", L"...ttc", L"C4 . .ttc"};
  EXPECT_EQ(FilesIn(CacheDirectory()), (std::vector<std::wstring>{L"...ttc", L"BBC1   .ttc", L"C4 . .ttc", L"ITV..ttc"}));
  for (short station : {1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "station " << station);
    EXPECT_EQ(RowOneFromFile(files[station], station), ttxtest::Padded(rows[station]));
  }
}

struct CachingCase {
  const char* description;
  DWORD type;
  std::vector<BYTE> data;
  bool saves;
};

// "Caching" is the four-byte value the setting has always been, whatever
// registry type it was stored with; missing, zero or longer means no files.
TEST_F(CacheSaveTest, CachingIsReadAsFourBytesWhateverItsType) {
  const CachingCase cases[] = {
      {"DWORD 1", REG_DWORD, {1, 0, 0, 0}, true},
      {"DWORD 0", REG_DWORD, {0, 0, 0, 0}, false},
      {"binary 01 00 00 00", REG_BINARY, {1, 0, 0, 0}, true},
      {"binary with only the high byte set", REG_BINARY, {0, 0, 0, 1}, true},
      {"binary of one byte 01", REG_BINARY, {1}, true},
      {"binary zeros", REG_BINARY, {0, 0, 0, 0}, false},
      {"empty binary", REG_BINARY, {}, false},
      {"string \"1\"", REG_SZ, {'1', 0, 0, 0}, true},
      {"empty string", REG_SZ, {0, 0}, false},
      {"QWORD 1, longer than four bytes", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const CachingCase& c : cases) {
    SCOPED_TRACE(c.description);
    SetCachingValue(c.type, c.data);
    ASSERT_HR(StartCache(m_tuner), S_OK);
    ReceiveAs(1);
    ASSERT_HR(m_server->StopCache(), S_OK);
    EXPECT_EQ(FilesIn(CacheDirectory()), c.saves ? std::vector<std::wstring>{L"ONE.ttc"} : std::vector<std::wstring>{});
    DeleteFileW((CacheDirectory() + L"\\ONE.ttc").c_str());
  }
}

// A station with no cache, tuned to but never received, writes nothing:
// the file an earlier run left for it stays as it was.
TEST_F(CacheSaveTest, StationNeverReceivedLeavesItsOlderFileUntouched) {
  const DWORD on = 1;
  SetCaching(&on);
  CreateDirectoryW(CacheDirectory().c_str(), nullptr);
  const std::wstring older = CacheDirectory() + L"\\THREE.ttc";
  WriteFileBytes(older, "an earlier run's file");
  ASSERT_HR(StartCache(m_tuner), S_OK);
  ReceiveAs(1);
  ASSERT_TRUE(m_tuner.tunerNotify);
  ASSERT_HR(m_tuner.tunerNotify->StationChanging(0, 0), S_OK);
  ASSERT_HR(m_tuner.tunerNotify->StationChanged(0, 3), S_OK);
  short station = 0;
  ASSERT_HR(m_server->GetStation(&station), S_OK);
  ASSERT_EQ(station, 3);
  ASSERT_HR(m_server->StopCache(), S_OK);

  EXPECT_EQ(FilesIn(CacheDirectory()), (std::vector<std::wstring>{L"ONE.ttc", L"THREE.ttc"}));
  EXPECT_EQ(FileBytes(older), "an earlier run's file");
  EXPECT_EQ(RowOneFromFile(L"ONE.ttc", 1), ttxtest::Padded("CACHED"));
}

// StartCache while caching runs ends the first run as StopCache does: its
// files are written under the first tuner's names before the second tuner
// is asked for its own, and its source and tuner are let go.
TEST_F(CacheSaveTest, StartCacheWhileCachingStopsAndSavesTheFirstRunFirst) {
  const DWORD on = 1;
  SetCaching(&on);
  ASSERT_HR(StartCache(m_tuner), S_OK);
  ReceiveAs(1, "FIRST RUN");
  ASSERT_HR(StartCache(m_paddingTuner), S_OK);

  EXPECT_EQ(m_tuner.sourceUnadvises, 1);
  EXPECT_EQ(m_tuner.tunerUnadvises, 1);
  EXPECT_EQ(m_tuner.unadvisedCookie, ttxtest::CTestSourceTuner::kTunerCookie);
  EXPECT_EQ(m_tuner.Refs(), 1u) << "the first run's source and tuner are released";
  EXPECT_EQ(FilesIn(CacheDirectory()), (std::vector<std::wstring>{L"ONE.ttc"}));
  EXPECT_EQ(RowOneFromFile(L"ONE.ttc", 1), ttxtest::Padded("FIRST RUN"));
  EXPECT_EQ(m_paddingTuner.sourceAdvises, 1);
  EXPECT_TRUE(m_paddingTuner.tunerNotify);
  ttxtest::ExpectStationNames(m_server, {{1, L"BBC1   "}});

  ASSERT_HR(m_server->StopCache(), S_OK);
  EXPECT_EQ(FilesIn(CacheDirectory()), (std::vector<std::wstring>{L"BBC1   .ttc", L"ONE.ttc"}))
      << "the second run saves station 1 under its own name";
  EXPECT_EQ(m_paddingTuner.Refs(), 1u);
}

// The proxy's stand-alone tuner through the server: one station, named
// "EXTERNAL" whatever index is asked for below the count, and no cache file
// ever, since station 0 is never saved.
TEST_F(CacheSaveTest, ExternalTunerGivesOneStationThatIsNeverSaved) {
  const DWORD on = 1;
  SetCaching(&on);
  ComPtr<ITvTuner> external;
  ASSERT_HR(CExternalTuner::Create(external.Receive()), S_OK);
  ASSERT_HR(m_server->StartCache(m_tuner.Unknown(), external), S_OK);

  short count = 0, station = -9;
  EXPECT_HR(m_server->GetNumStations(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_HR(m_server->GetStation(&station), S_OK);
  EXPECT_EQ(station, 0);
  ttxtest::ExpectStationNames(m_server, {{0, L"EXTERNAL"}, {-1, L"EXTERNAL"}, {1, L""}, {5, L""}});

  ASSERT_HR(m_tuner.Deliver(ttxtest::EndedPage(HeaderFields{}, "RECEIVED")), S_OK);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  ASSERT_HR(m_server->GetTeletextPage(0, 1, 0x00, &subPage, &page, -1), S_OK);
  ASSERT_HR(m_server->StopCache(), S_OK);
  EXPECT_TRUE(FilesIn(CacheDirectory()).empty());
  ITvTuner* last = external.Detach();
  EXPECT_EQ(last->Release(), 0u) << "StopCache lets the tuner go";
}

}  // namespace

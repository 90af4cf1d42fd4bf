// Cache files written when caching stops, under Wine: governed by the
// user's "Caching" value, one file per named station from 1 up, station
// names that would leave the cache folder skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CacheFile.h"
#include "CacheSaver.h"
#include "ComPtr.h"
#include "DumpFile.h"
#include "EngineTestSupport.h"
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

std::vector<std::wstring> FilesIn(const std::wstring& directory) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return files;
}

class CacheSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    for (const std::wstring& file : FilesIn(CacheDirectory())) DeleteFileW((CacheDirectory() + L"\\" + file).c_str());
    DeleteFileW((CacheDirectory() + L"\\..\\EVIL.ttc").c_str());
    ASSERT_EQ(CTeletextServer::Create(m_server.Receive()), S_OK);
    ASSERT_EQ(CTeletext::Acquire(m_engine.Receive()), S_OK);
  }
  void TearDown() override {
    SetCaching(nullptr);
    m_server.Release();
    m_engine.Release();
    CoUninitialize();
  }

  // Receives one page (magazine 1, page 0x00 + station) as `station`.
  void ReceiveAs(short station) {
    m_engine->Engine().SetCurrentStation(station);
    HeaderFields h;
    h.page = station;
    ttxtest::DeliverFrame(*m_engine, ttxtest::EndedPage(h, "CACHED"));
  }

  ttxtest::CTestSourceTuner m_tuner{{L"ZERO", L"ONE", L"..\\EVIL", L"THREE", L"NUL"}};
  ComPtr<ITeletextServer> m_server;
  ComPtr<CTeletext> m_engine;
};

TEST_F(CacheSaveTest, StopWritesOneFilePerReceivedNamedStationFromOneUp) {
  const DWORD on = 1;
  SetCaching(&on);
  ASSERT_EQ(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  for (short station : {0, 1, 2, 3, 4}) ReceiveAs(station);
  ASSERT_EQ(m_server->StopCache(), S_OK);

  std::vector<std::wstring> files = FilesIn(CacheDirectory());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{L"ONE.ttc", L"THREE.ttc"}))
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
  EXPECT_EQ(m_server->GetTeletextPage(9, 1, 3, &subPage, &page, -1), S_OK);
  EXPECT_EQ(ttxtest::RowText(page.Display[0]), ttxtest::Padded("CACHED"));
}

TEST_F(CacheSaveTest, NothingIsWrittenWithoutCaching) {
  const DWORD off = 0;
  for (const DWORD* setting : {static_cast<const DWORD*>(nullptr), &off}) {
    SetCaching(setting);
    ASSERT_EQ(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
    ReceiveAs(1);
    ASSERT_EQ(m_server->StopCache(), S_OK);
    EXPECT_TRUE(FilesIn(CacheDirectory()).empty());
  }
}

}  // namespace

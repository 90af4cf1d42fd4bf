// Saving cache files.
#include "CacheSaver.h"

#include <cstdio>
#include <memory>

#include "CacheFile.h"
#include "DumpFile.h"
#include "RegKey.h"
#include "TextConversion.h"

namespace {

// "Caching" is read as the four-byte value it has always been, whatever
// type it was stored with: a REG_BINARY 01 00 00 00, or even the string "0"
// (its first character is not zero), turns caching on.
bool CachingEnabled() {
  ttx::com::CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, L"Software\\Velmor Tessaline\\Teletext", KEY_READ) != ERROR_SUCCESS) return false;
  return key.ReadDwordAnyType(L"Caching").value_or(0) != 0;
}

// A cache file being written; closed when it goes.
class CCacheFileSink {
 public:
  ~CCacheFileSink() {
    if (m_file) std::fclose(m_file);
  }
  ttx::IByteSink* Open(const std::wstring& path) {
    m_file = _wfopen(path.c_str(), L"wb");
    if (!m_file) return nullptr;
    m_sink = std::make_unique<ttx::CStdioByteSink>(m_file);
    return m_sink.get();
  }

 private:
  std::FILE* m_file = nullptr;
  std::unique_ptr<ttx::CStdioByteSink> m_sink;
};

}  // namespace

std::wstring CacheDirectory() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return {};
  return std::wstring(temp, length) + L"Teletext Cache";
}

void SaveCache(const ttx::TeletextEngine& engine, const CStationList& stations) {
  if (!CachingEnabled()) return;
  const std::wstring directory = CacheDirectory();
  if (directory.empty()) return;
  CreateDirectoryW(directory.c_str(), nullptr);  // it may exist already
  const short count = stations.Count();
  for (short station = 1; station < count; ++station) {
    const std::optional<std::string> name = ttx::CacheFileName(stations.NarrowName(station));
    if (!name) continue;
    const std::wstring path = directory + L"\\" + ttx::Widen(*name);
    CCacheFileSink file;
    ttx::CacheFileFault fault;
    engine.SaveChannel(station, [&] { return file.Open(path); }, fault);
  }
}

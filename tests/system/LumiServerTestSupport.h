// Shared by the tests of lumiserver.dll: the built module loaded by path,
// pages and rows (registry helpers: ModuleDll.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "ModuleDll.h"
#include "TestSourceTuner.h"
#include "TvTuner.h"
#include "lumiserver.h"
#include "lumivbi.h"

namespace ttxtest {

// lumiserver.dll of this build, loaded for the test's lifetime, and its
// exports, the object count included.
class CLumiServerDll : public CModuleDll {
 public:
  using CountFn = LONG(WINAPI*)();

  CLumiServerDll() : CModuleDll(L"server\\module\\lumiserver.dll") { Proc("LumiServerObjectCount", objectCount); }

  bool Loaded() const { return CModuleDll::Loaded() && objectCount; }

  CountFn objectCount = nullptr;
};

// A page of magazine 1 with `text` on row 1, ended by a time-filling header.
inline std::vector<Packet> PageOf(int page, const char* text) {
  HeaderFields header;
  header.page = page;
  std::vector<Packet> packets = PagePackets(header, {{1, text}});
  packets.push_back(TimeFiller(1));
  return packets;
}

// Row 1 of the page as text (parity removed), or "<hr 0x...>" when
// GetTeletextPage does not return S_OK.
inline std::string RowOneOf(ITeletextServer* server, int page) {
  TELETEXT_PAGE record;
  BYTE subPage = 0;
  const HRESULT hr = server->GetTeletextPage(0, 1, static_cast<BYTE>(page), &subPage, &record, -1);
  if (hr != S_OK) {
    char text[32];
    std::snprintf(text, sizeof text, "<hr 0x%08lX>", static_cast<unsigned long>(hr));
    return text;
  }
  return RowText(record.Display[0]);
}

}  // namespace ttxtest

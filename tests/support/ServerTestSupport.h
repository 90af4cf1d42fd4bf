// What the server's system tests share: packets delivered to the engine as a
// packet source delivers them, and a fixture with one server object and the
// engine it shares, receiving as station 0.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "TeletextServer.h"

namespace ttxtest {

// Delivers `packets` as one frame through IWorldStandardTeletextNotify.
void DeliverFrame(CTeletext& engine, const std::vector<Packet>& packets, WstStatus status = ST_OK);

// The packets of the page `header` with `row1` as its row 1, ended by a
// time-filling header of its magazine so that it is committed at once.
std::vector<Packet> EndedPage(const HeaderFields& header, const char* row1);

// What GetStationName must answer for a station index.
struct StationName {
  short station;
  const wchar_t* name;
};
// Checks that `server` names every station as `expected` says, with S_OK
// and a string even when the name is empty.
void ExpectStationNames(ITeletextServer* server, std::initializer_list<StationName> expected);

class ServerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Deliver(const std::vector<Packet>& packets, WstStatus status = ST_OK) {
    DeliverFrame(*m_engine, packets, status);
  }

  ComPtr<ITeletextServer> m_server;
  ComPtr<CTeletext> m_engine;
};

}  // namespace ttxtest

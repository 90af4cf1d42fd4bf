/*
 * Feeds packets to the engine as one frame, as a packet source would, builds pages ended by a time
 * filler, checks station names, and gives a fixture that joins the multithreaded apartment,
 * creates a server, acquires the engine and takes them down again in reverse order.
 */
#include "ServerTestSupport.h"

#include <cstring>

#include "HResultAssertions.h"

namespace ttxtest {

void DeliverFrame(CTeletext& engine, const std::vector<Packet>& packets, WstStatus status) {
  // Packets lie back to back, 42 bytes each, which is the layout the frame pointer's rows expect.
  std::vector<BYTE> frame(packets.size() * 42);
  for (size_t i = 0; i < packets.size(); ++i) std::memcpy(&frame[i * 42], packets[i].data(), 42);
  EXPECT_HR(engine.TeletextData(static_cast<short>(packets.size()), reinterpret_cast<BYTE(*)[42]>(frame.data()),
                                status),
            S_OK);
}

std::vector<Packet> EndedPage(const HeaderFields& header, const char* row1) {
  std::vector<Packet> packets = PagePackets(header, {{1, row1}});
  packets.push_back(TimeFiller(header.magazine));
  return packets;
}

void ExpectStationNames(ITeletextServer* server, std::initializer_list<StationName> expected) {
  for (const StationName& n : expected) {
    SCOPED_TRACE(testing::Message() << "station " << n.station);
    BSTR name = nullptr;
    // An assertion failure leaves only this helper, skipping the remaining stations.
    ASSERT_HR(server->GetStationName(n.station, &name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, n.name);
    SysFreeString(name);
  }
}

void ServerTest::SetUp() {
  ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ASSERT_HR(CTeletextServer::Create(m_server.Receive()), S_OK);
  ASSERT_HR(CTeletext::Acquire(m_engine.Receive()), S_OK);
  m_engine->Engine().SetCurrentStation(0);
}

void ServerTest::TearDown() {
  // The server's cache is stopped before either reference is dropped, and COM is left only after
  // both are gone.
  if (m_server) m_server->StopCache();
  m_server.Release();
  m_engine.Release();
  CoUninitialize();
}

}  // namespace ttxtest

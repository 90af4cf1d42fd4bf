// Advise registrations, notification delivery and stations through
// ITeletextServer, in process under Wine, with real COM objects as sinks,
// tuner and packet source.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "HResultAssertions.h"
#include "ServerTestSupport.h"
#include "StackObject.h"
#include "TestSourceTuner.h"
#include "TeletextServer.h"
#include "TvTuner.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

// Cookie value the server writes when there is no registration: after any refused Advise and after
// a successful UnAdvise the tests expect it, and UnAdvise with it answers S_OK and does nothing.
constexpr DWORD kNone = 0xFFFFFFFF;

// One call a sink received, as text ("PageChanged 1", "HeaderChanged 0").
class CallLog {
 public:
  // Locked because sinks are called on the server's notification thread while the test thread
  // reads the log.
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(call);
  }
  // Returns a copy taken under the lock, so a caller can compare it while further calls keep
  // arriving.
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

 private:
  // Mutable so the const Calls can still take the lock.
  mutable std::mutex m_lock;
  std::vector<std::string> m_calls;
};

// A sink for every advise interface, recording its calls; QueryStationChange
// answers `m_answer`, every other call `m_result`.  `reaction`, when set,
// runs inside every call once it is logged, on the calling thread: what a
// sink does that calls back into the server.
class CTestSink final : public ttxtest::CStackObject<IPageAdvise, IHeaderAdvise, IStationAdvise, IServiceDataAdvise,
                                                     ISpecialAdvise> {
 public:
  // `answer` goes only to QueryStationChange and `result` to every other method; e.g.
  // CTestSink(S_FALSE) objects to a station change, and CTestSink(RPC_E_DISCONNECTED,
  // RPC_E_DISCONNECTED) fails every call.
  explicit CTestSink(HRESULT answer = S_OK, HRESULT result = S_OK) : m_answer(answer), m_result(result) {}

  STDMETHODIMP PageChanged(BYTE subPage) noexcept override { return Log("PageChanged " + std::to_string(subPage)); }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return Log("NumSubPagesChanged"); }
  STDMETHODIMP SubPageChanged() noexcept override { return Log("SubPageChanged"); }
  STDMETHODIMP HeaderChanged(DWORD cookie) noexcept override { return Log("HeaderChanged " + std::to_string(cookie)); }
  // The value Log returns is dropped here, so `m_result` never reaches the server from this
  // method; the reaction still runs before the answer is given.
  STDMETHODIMP QueryStationChange(short station) noexcept override {
    Log("QueryStationChange " + std::to_string(station));
    return m_answer;
  }
  STDMETHODIMP StationChanged(short station) noexcept override { return Log("StationChanged " + std::to_string(station)); }
  STDMETHODIMP StationReload() noexcept override { return Log("StationReload"); }
  // Logged in parameter order, so the text "ServiceDataUpdate 2 1 30 5" reads station 2, magazine
  // 1, packet 30, designation code 5.
  STDMETHODIMP ServiceDataUpdate(short channel, BYTE magazine, BYTE packet, BYTE desCode) noexcept override {
    return Log("ServiceDataUpdate " + std::to_string(channel) + " " + std::to_string(magazine) + " " +
               std::to_string(packet) + " " + std::to_string(desCode));
  }
  // Only page and subpage are logged, in decimal: page 0x40 would appear as 64.
  STDMETHODIMP EPGPage(short, BYTE, BYTE page, BYTE subPage, BYTE, BYTE) noexcept override {
    return Log("EPGPage " + std::to_string(page) + " " + std::to_string(subPage));
  }
  // Page number in decimal, so the c6 page 0x88 of magazine 2 appears as "SubtitlePage 136 0".
  STDMETHODIMP SubtitlePage(short, BYTE, BYTE page, BYTE subPage) noexcept override {
    return Log("SubtitlePage " + std::to_string(page) + " " + std::to_string(subPage));
  }
  // Page 0x50 appears as 80; with subcode 0x0003 the line reads "NewsflashPage 80 3".
  STDMETHODIMP NewsflashPage(short, BYTE, BYTE page, BYTE subPage) noexcept override {
    return Log("NewsflashPage " + std::to_string(page) + " " + std::to_string(subPage));
  }

  std::vector<std::string> Calls() const { return m_log.Calls(); }

  // Set only before the server is made to call the sink; it is not guarded, and it may run on the
  // notification thread or on the test thread.
  std::function<void()> reaction;

 private:
  // Logs before running the reaction, so a call stays recorded even when the reaction unadvises
  // this very sink.
  HRESULT Log(const std::string& call) {
    m_log.Add(call);
    if (reaction) reaction();
    return m_result;
  }
  HRESULT m_answer;
  HRESULT m_result;
  CallLog m_log;
};

// An object without any sink interface.
using CPlainObject = ttxtest::CStackObject<IUnknown>;

// m_server, m_engine and Deliver come from ServerTest; every test here talks to the server through
// them.
class AdviseTest : public ttxtest::ServerTest {
 protected:
  // Delivers one complete page with a single row of text; c5 marks a newsflash page and c6 a
  // subtitle page, as the special-sink test expects.
  void TransmitPage(int magazine, int page, int subcode, bool c5 = false, bool c6 = false) {
    HeaderFields h;
    // Comma operator: the five fields are assigned in order within one statement.
    h.magazine = magazine, h.page = page, h.subcode = subcode, h.c5 = c5, h.c6 = c6;
    Deliver(ttxtest::EndedPage(h, "TEXT"));
  }
  // Waits until the notification thread has handled everything posted so
  // far: a header event of an unused magazine marks the end of the queue.
  void Drain() {
    // The marker lives on this stack frame, so its registration is removed again before the
    // function returns.
    CTestSink marker;
    DWORD cookie = kNone;
    // Magazine 6 is used by no test, so only the marker hears this header.
    ASSERT_HR(m_server->AdviseHeader(0, 6, &cookie, marker.Unknown()), S_OK);
    // The packet is queued behind everything delivered earlier, so once the marker hears it the
    // earlier notifications have been handled.
    Deliver({ttxtest::TimeFiller(6)});
    // Polls at most 500 times 5 ms, about 2.5 s, before giving up.
    for (int i = 0; i < 500 && marker.Calls().empty(); ++i) Sleep(5);
    ASSERT_FALSE(marker.Calls().empty()) << "notification thread did not answer";
    ASSERT_HR(m_server->UnAdviseHeader(&cookie), S_OK);
  }

  // Stations 0 to 3 are named ONE to FOUR; the tests index these names by station number.
  ttxtest::CTestSourceTuner m_tuner{{L"ONE", L"TWO", L"THREE", L"FOUR"}};  // outlives TearDown's StopCache
};

using Calls = std::vector<std::string>;

// Header cookies are list indexes: the first registration gets 0 and the second 1, and each
// registration holds one reference beside the stack's own, hence Refs 2.
TEST_F(AdviseTest, HeaderCookiesReuseHolesAndShortenAtTheEnd) {
  CTestSink a, b, c;
  // Starting at 5 shows that the server itself writes 0 and 1.
  DWORD ca = 5, cb = 5, cc = 5;
  ASSERT_HR(m_server->AdviseHeader(0, 1, &ca, a.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseHeader(0, 1, &cb, b.Unknown()), S_OK);
  EXPECT_EQ(ca, 0u);
  EXPECT_EQ(cb, 1u);
  EXPECT_EQ(a.Refs(), 2u);
  ASSERT_HR(m_server->UnAdviseHeader(&ca), S_OK);
  EXPECT_EQ(ca, kNone);
  EXPECT_EQ(a.Refs(), 1u) << "the registration's reference is released";
  // Index 0 is free after the first UnAdvise, so the third sink gets 0 rather than 2.
  ASSERT_HR(m_server->AdviseHeader(0, 1, &cc, c.Unknown()), S_OK);
  EXPECT_EQ(cc, 0u) << "the hole is reused";

  // With 0 taken by c, removing index 1 leaves one entry, and the next registration gets 1 again.
  ASSERT_HR(m_server->UnAdviseHeader(&cb), S_OK);  // the last entry: the list shortens
  DWORD again = kNone;
  ASSERT_HR(m_server->AdviseHeader(0, 1, &again, b.Unknown()), S_OK);
  EXPECT_EQ(again, 1u);

  // Neither cookie names a registration; both calls succeed, and the stale value is left as it
  // was.
  DWORD stale = 12345, none = kNone;
  EXPECT_HR(m_server->UnAdviseHeader(&stale), S_OK);
  EXPECT_EQ(stale, 12345u) << "a cookie naming no registration is ignored";
  EXPECT_HR(m_server->UnAdviseHeader(&none), S_OK);
  EXPECT_HR(m_server->UnAdviseHeader(&again), S_OK);
  EXPECT_HR(m_server->UnAdviseHeader(&cc), S_OK);
  EXPECT_EQ(b.Refs(), 1u);
  EXPECT_EQ(c.Refs(), 1u);
}

// HeaderChanged carries the sink's own cookie: mag1 was registered first (0) and mag2 second (1).
TEST_F(AdviseTest, HeaderSinksHearTheirMagazineAndSerialHeaders) {
  CTestSink mag1, mag2;
  DWORD c1 = kNone, c2 = kNone;
  ASSERT_HR(m_server->AdviseHeader(0, 1, &c1, mag1.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseHeader(0, 2, &c2, mag2.Unknown()), S_OK);
  Deliver({ttxtest::TimeFiller(1)});
  HeaderFields serial;
  // A serial header (c11) of magazine 3 reaches the header sinks of every magazine, so mag1 hears
  // two headers and mag2 one.
  serial.magazine = 3, serial.page = 0x10, serial.c11 = true;
  Deliver({ttxtest::Header(serial)});
  Drain();
  EXPECT_EQ(mag1.Calls(), (Calls{"HeaderChanged 0", "HeaderChanged 0"}));
  EXPECT_EQ(mag2.Calls(), (Calls{"HeaderChanged 1"})) << "only the serial header";
  m_server->UnAdviseHeader(&c1);
  m_server->UnAdviseHeader(&c2);
}

// Each refusal resets the cookie from 5 to kNone and takes no reference: station -1 gives
// E_UNEXPECTED, magazine 8 E_INVALIDARG, a sink without IHeaderAdvise E_NOINTERFACE, and a null
// sink E_POINTER.
TEST_F(AdviseTest, AdviseRefusalsLeaveNoConnection) {
  CTestSink sink;
  CPlainObject plain;
  DWORD cookie = 5;
  EXPECT_HR(m_server->AdvisePage(-1, 1, 0, 0, &cookie, sink.Unknown()), E_UNEXPECTED);
  EXPECT_EQ(cookie, kNone);
  cookie = 5;
  EXPECT_HR(m_server->AdvisePage(0, 8, 0, 0, &cookie, sink.Unknown()), E_INVALIDARG) << "magazine 8";
  EXPECT_EQ(cookie, kNone);
  cookie = 5;
  EXPECT_HR(m_server->AdviseHeader(0, 1, &cookie, &plain), E_NOINTERFACE);
  EXPECT_EQ(cookie, kNone);
  cookie = 5;
  EXPECT_HR(m_server->AdviseStation(&cookie, nullptr), E_POINTER);
  EXPECT_EQ(cookie, kNone);
  EXPECT_EQ(sink.Refs(), 1u);
}

// The subpage index is the subcode minus one: subcode 0x0001 is index 0, and 0x0003 is index 2,
// the one registered for.
TEST_F(AdviseTest, PageSinkHearsItsPageButASubpageOnlyIfItExisted) {
  CTestSink sink;
  DWORD cookie = kNone;
  TransmitPage(1, 0x20, 0x0001);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x20, 2, &cookie, sink.Unknown()), S_OK);
  EXPECT_NE(cookie, kNone);
  TransmitPage(1, 0x20, 0x0003);  // subpage index 2 arrives after the registration
  TransmitPage(1, 0x20, 0x0003);
  Drain();
  // The first 0x0003 transmission adds a subpage, giving NumSubPagesChanged and then PageChanged
  // 2; the second only repeats PageChanged 2.
  EXPECT_EQ(sink.Calls(), (Calls{"NumSubPagesChanged", "PageChanged 2", "PageChanged 2"}));

  ASSERT_HR(m_server->UnAdvisePage(&cookie), S_OK);
  EXPECT_EQ(cookie, kNone);
  EXPECT_EQ(sink.Refs(), 1u);
  TransmitPage(1, 0x20, 0x0003);
  Drain();
  EXPECT_EQ(sink.Calls().size(), 3u) << "nothing after UnAdvisePage";
}

// A client that died leaves sinks whose calls fail for good: their
// registrations go at the first such call, the others stay.
TEST_F(AdviseTest, SinksOfAGoneClientAreDropped) {
  // `gone` fails every call, QueryStationChange included; `died` fails every call except
  // QueryStationChange.
  CTestSink alive;
  CTestSink gone(RPC_E_DISCONNECTED, RPC_E_DISCONNECTED);
  CTestSink died(S_OK, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE));
  DWORD alivePage = kNone, aliveHeader = kNone, gonePage = kNone, goneHeader = kNone, diedPage = kNone;
  TransmitPage(1, 0x20, 0x0001);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x20, 0, &alivePage, alive.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseHeader(0, 1, &aliveHeader, alive.Unknown()), S_OK);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x20, 0, &gonePage, gone.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseHeader(0, 1, &goneHeader, gone.Unknown()), S_OK);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x20, 0, &diedPage, died.Unknown()), S_OK);
  TransmitPage(1, 0x20, 0x0001);
  Drain();
  // Counts taken after the first round, so the second round can show that nothing more reached the
  // dropped sinks.
  const size_t goneCalls = gone.Calls().size();
  const size_t diedCalls = died.Calls().size();
  const size_t aliveCalls = alive.Calls().size();
  // Page and header are separate registrations, each dropped at its own failing call, so `gone`
  // hears each once.
  EXPECT_EQ(goneCalls, 2u);  // one page and one header call, then dropped
  EXPECT_EQ(diedCalls, 1u);
  EXPECT_EQ(gone.Refs(), 1u);
  EXPECT_EQ(died.Refs(), 1u);

  TransmitPage(1, 0x20, 0x0001);
  Drain();
  EXPECT_EQ(gone.Calls().size(), goneCalls);
  EXPECT_EQ(died.Calls().size(), diedCalls);
  EXPECT_GT(alive.Calls().size(), aliveCalls) << "the live client is still called";
  // The dropped cookies name nothing any more; undoing them is harmless.
  EXPECT_HR(m_server->UnAdvisePage(&gonePage), S_OK);
  EXPECT_HR(m_server->UnAdviseHeader(&goneHeader), S_OK);
  EXPECT_HR(m_server->UnAdvisePage(&alivePage), S_OK);
  EXPECT_HR(m_server->UnAdviseHeader(&aliveHeader), S_OK);
  EXPECT_EQ(alive.Refs(), 1u);
}

// Subcode 0x0002 is subpage index 1; the subpage already existed, so the sink hears SubPageChanged
// and not NumSubPagesChanged.
TEST_F(AdviseTest, SubPageSinkHearsSubPageChanged) {
  CTestSink sink;
  DWORD cookie = kNone;
  TransmitPage(1, 0x21, 0x0002);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x21, 1, &cookie, sink.Unknown()), S_OK);
  TransmitPage(1, 0x21, 0x0002);
  Drain();
  EXPECT_EQ(sink.Calls(), (Calls{"SubPageChanged", "PageChanged 1"}));
  m_server->UnAdvisePage(&cookie);
}

// Station -1 stands for the current station here; StationReload is checked with no Drain, so it
// arrives during the ClearCache call itself.
TEST_F(AdviseTest, ClearCacheDropsPageSinksAndAsksForReload) {
  CTestSink page, station;
  DWORD pageCookie = kNone, stationCookie = kNone;
  TransmitPage(1, 0x22, 0);
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x22, 0, &pageCookie, page.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseStation(&stationCookie, station.Unknown()), S_OK);
  ASSERT_HR(m_server->ClearCache(-1), S_OK);
  EXPECT_EQ(station.Calls(), (Calls{"StationReload"}));
  TransmitPage(1, 0x22, 0);
  Drain();
  EXPECT_TRUE(page.Calls().empty()) << "the page's sink list went with the station's cache";
  EXPECT_EQ(page.Refs(), 2u) << "the registration still holds its reference";
  ASSERT_HR(m_server->UnAdvisePage(&pageCookie), S_OK);
  EXPECT_EQ(page.Refs(), 1u);
  // Station 42 has no cache, so no StationReload is sent and the call still succeeds.
  EXPECT_HR(m_server->ClearCache(42), S_OK);
  EXPECT_EQ(station.Calls().size(), 1u) << "a station never seen sends nothing";
  m_server->UnAdviseStation(&stationCookie);
}

// Station -1 registers for every station and 2 for station 2 only; the packet with designation
// code 6 matches neither registration.
TEST_F(AdviseTest, ServiceDataSinksByStation) {
  CTestSink any, two;
  DWORD c1 = kNone, c2 = kNone;
  ASSERT_HR(m_server->AdviseServiceData(-1, 1, 30, 5, &c1, any.Unknown()), S_OK);
  ASSERT_HR(m_server->AdviseServiceData(2, 1, 30, 5, &c2, two.Unknown()), S_OK);
  Deliver({ttxtest::ServicePacket(1, 30, 5)});
  // Sets the station on the engine directly, with no tuner involved, so the next packets are filed
  // under station 2.
  m_engine->Engine().SetCurrentStation(2);
  Deliver({ttxtest::ServicePacket(1, 30, 5), ttxtest::ServicePacket(1, 30, 6)});
  m_engine->Engine().SetCurrentStation(0);
  Drain();
  EXPECT_EQ(any.Calls(), (Calls{"ServiceDataUpdate 0 1 30 5", "ServiceDataUpdate 2 1 30 5"}));
  EXPECT_EQ(two.Calls(), (Calls{"ServiceDataUpdate 2 1 30 5"}));
  m_server->UnAdviseServiceData(&c1);
  m_server->UnAdviseServiceData(&c2);
}

// Registered for station 7 while the packets arrive on station 0, and still heard, because special
// sinks are not filtered by station.
TEST_F(AdviseTest, SpecialSinksHearTheKindsTheyAskFor) {
  CTestSink subtitlesAndNews;
  DWORD cookie = kNone;
  ASSERT_HR(m_server->AdviseSpecial(7, static_cast<_SpecialAdvise>(AS_SUBTITLES | AS_NEWSFLASH), &cookie,
                                    subtitlesAndNews.Unknown()),
            S_OK);
  TransmitPage(1, 0x50, 0x0003, /*c5=*/true);
  TransmitPage(2, 0x88, 0, false, /*c6=*/true);
  HeaderFields epg;
  epg.magazine = 3, epg.page = 0x40;
  std::vector<Packet> packets = ttxtest::PagePackets(epg, {{1, "GUIDE"}});
  // Packet 26 of the magazine 3 page makes it an EPG page; the header of magazine 3 that follows
  // ends it.
  packets.push_back(ttxtest::TripletPacket(3, 26, 0, {ttxtest::Triplet(5, 6, 0)}));
  packets.push_back(ttxtest::TimeFiller(3));
  Deliver(packets);
  Drain();
  EXPECT_EQ(subtitlesAndNews.Calls(), (Calls{"NewsflashPage 80 3", "SubtitlePage 136 0"}))
      << "special sinks hear every station; the EPG page is not asked for";
  m_server->UnAdviseSpecial(&cookie);
}

TEST_F(AdviseTest, StationsComeFromTheTuner) {
  ttxtest::CTestSourceTuner& tuner = m_tuner;
  tuner.current = 2;
  // The same object serves as packet source and tuner, passed twice as one ITvTuner pointer.
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&tuner), static_cast<ITvTuner*>(&tuner)), S_OK);
  EXPECT_EQ(tuner.sourceAdvises, 1);
  ASSERT_TRUE(tuner.tunerNotify);

  // Starts at -9 so the test sees the server overwrite it with the tuner's current station.
  short count = 0, station = -9;
  EXPECT_HR(m_server->GetNumStations(&count), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_HR(m_server->GetStation(&station), S_OK);
  EXPECT_EQ(station, 2);
  // Station -1 gives the current station's name, ONE for station 0; stations 4 and -2 lie outside
  // the four names and give an empty string.
  ttxtest::ExpectStationNames(m_server, {{-1, L"ONE"}, {0, L"ONE"}, {3, L"FOUR"}, {4, L""}, {-2, L""}});

  tuner.names.push_back(L"FIVE");
  // The server answers S_FALSE and reads the count again, which is now 5.
  EXPECT_HR(tuner.tunerNotify->StationListChanged(), S_FALSE);
  m_server->GetNumStations(&count);
  EXPECT_EQ(count, 5);

  m_server->StopCache();
  EXPECT_EQ(tuner.sourceUnadvises, 1);
  EXPECT_EQ(tuner.unadvisedCookie, 77u);
  // Only the fixture's own reference is left once StopCache has released the source and the tuner.
  EXPECT_EQ(tuner.Refs(), 1u) << "StopCache releases source and tuner";
  m_server->GetNumStations(&count);
  EXPECT_EQ(count, 5) << "names and count stay after StopCache";
}

TEST_F(AdviseTest, SetStationGoesToTheTunerThroughTheNotificationThread) {
  ttxtest::CTestSourceTuner& tuner = m_tuner;
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&tuner), static_cast<ITvTuner*>(&tuner)), S_OK);
  // Station 5 is beyond the four names, and the request is still passed to the tuner.
  EXPECT_HR(m_server->SetStation(5), S_OK);
  for (int i = 0; i < 500 && tuner.requested.load() != 5; ++i) Sleep(5);
  EXPECT_EQ(tuner.requested.load(), 5);
  // The request comes from a thread other than the test's, so SetStation returns before the tuner
  // is asked.
  EXPECT_NE(tuner.requestThread.load(), GetCurrentThreadId());
  short station = -9;
  m_server->GetStation(&station);
  EXPECT_EQ(station, 0) << "the station changes only when the tuner reports it";
}

// Sinks are asked in registration order: `no` answers S_FALSE, which sets allow to FALSE and ends
// the walk before `later` is asked.
TEST_F(AdviseTest, VetoStopsAtTheFirstObjection) {
  ttxtest::CTestSourceTuner& tuner = m_tuner;
  CTestSink yes, no(S_FALSE), later;
  DWORD c1 = kNone, c2 = kNone, c3 = kNone;
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&tuner), static_cast<ITvTuner*>(&tuner)), S_OK);
  m_server->AdviseStation(&c1, yes.Unknown());
  m_server->AdviseStation(&c2, no.Unknown());
  m_server->AdviseStation(&c3, later.Unknown());

  BOOL allow = TRUE;
  EXPECT_HR(tuner.tunerNotify->QueryStationChange(0, 3, &allow), S_OK);
  EXPECT_FALSE(allow);
  EXPECT_EQ(yes.Calls(), (Calls{"QueryStationChange 3"}));
  EXPECT_EQ(no.Calls(), (Calls{"QueryStationChange 3"}));
  EXPECT_TRUE(later.Calls().empty()) << "sinks after the objection are not asked";

  m_server->UnAdviseStation(&c2);
  // Preset to FALSE so the test shows the server writing TRUE once no sink objects.
  allow = FALSE;
  tuner.tunerNotify->QueryStationChange(0, 3, &allow);
  EXPECT_TRUE(allow);
  m_server->UnAdviseStation(&c1);
  m_server->UnAdviseStation(&c3);
}

TEST_F(AdviseTest, StationChangeSwitchesTheCacheAndReconnectsTheSource) {
  ttxtest::CTestSourceTuner& tuner = m_tuner;
  CTestSink sink;
  DWORD cookie = kNone;
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&tuner), static_cast<ITvTuner*>(&tuner)), S_OK);
  m_server->AdviseStation(&cookie, sink.Unknown());
  TransmitPage(1, 0x30, 0);

  // StationChanging disconnects the packet source before the change and StationChanged connects it
  // again, so advises and unadvises pair up.
  EXPECT_HR(tuner.tunerNotify->StationChanging(0, 0), S_OK);
  EXPECT_EQ(tuner.sourceUnadvises, 1);
  EXPECT_HR(tuner.tunerNotify->StationChanged(0, 3), S_OK);
  EXPECT_EQ(tuner.sourceAdvises, 2) << "the source is connected again";
  EXPECT_EQ(sink.Calls(), (Calls{"StationChanged 3"}));
  short station = 0;
  m_server->GetStation(&station);
  EXPECT_EQ(station, 3);

  TransmitPage(1, 0x31, 0);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  // Pages are filed under the station current at arrival: 0x31 only under 3, 0x30 still under 0.
  EXPECT_HR(m_server->GetTeletextPage(3, 1, 0x31, &subPage, &page, -1), S_OK);
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x30, &subPage, &page, -1), S_OK) << "station 0 keeps its pages";
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x31, &subPage, &page, -1), S_FALSE);
  m_server->UnAdviseStation(&cookie);
}

// A sink that calls back into the server from inside its callback, on the
// thread that calls it.  Each case names one sink list and how the server is
// made to call every sink of it once.
enum class SinkList { Page, Header, ServiceData, Special, StationReload, StationChanged, QueryStationChange };

// One parameter of SinkListTest: the case name gtest prints and the sink list the case exercises.
struct SinkListCase {
  const char* name;
  SinkList list;
};
// Lets gtest print a case by its name and not as raw bytes.
void PrintTo(const SinkListCase& c, std::ostream* os) { *os << c.name; }

class SinkListTest : public AdviseTest, public testing::WithParamInterface<SinkListCase> {
 protected:
  // StartCache hands the server the tuner, whose notify interface is what the three station cases
  // call.
  void SetUp() override {
    AdviseTest::SetUp();
    // The tuner's calls reach the station sinks.
    ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  }

  // The three station lists share AdviseStation; each registration matches exactly what
  // CallEverySink delivers, e.g. magazine 1 page 0x20 for Page.
  HRESULT Advise(DWORD* cookie, CTestSink& sink) {
    switch (GetParam().list) {
      case SinkList::Page: return m_server->AdvisePage(0, 1, 0x20, 0, cookie, sink.Unknown());
      case SinkList::Header: return m_server->AdviseHeader(0, 1, cookie, sink.Unknown());
      case SinkList::ServiceData: return m_server->AdviseServiceData(-1, 1, 30, 5, cookie, sink.Unknown());
      case SinkList::Special: return m_server->AdviseSpecial(0, AS_NEWSFLASH, cookie, sink.Unknown());
      default: return m_server->AdviseStation(cookie, sink.Unknown());
    }
  }

  HRESULT UnAdvise(DWORD* cookie) {
    switch (GetParam().list) {
      case SinkList::Page: return m_server->UnAdvisePage(cookie);
      case SinkList::Header: return m_server->UnAdviseHeader(cookie);
      case SinkList::ServiceData: return m_server->UnAdviseServiceData(cookie);
      case SinkList::Special: return m_server->UnAdviseSpecial(cookie);
      default: return m_server->UnAdviseStation(cookie);
    }
  }

  // Makes the server call every sink of the list, and returns when it has.
  void CallEverySink() {
    BOOL allow = TRUE;
    switch (GetParam().list) {
      // The four packet-driven lists are called on the notification thread, hence the Drain; the
      // station cases call their sinks during the call itself and return right away.
      case SinkList::Page: TransmitPage(1, 0x20, 0x0001); return Drain();
      case SinkList::Header: Deliver({ttxtest::TimeFiller(1)}); return Drain();
      case SinkList::ServiceData: Deliver({ttxtest::ServicePacket(1, 30, 5)}); return Drain();
      case SinkList::Special: TransmitPage(1, 0x50, 0x0003, /*c5=*/true); return Drain();
      case SinkList::StationReload:
        TransmitPage(1, 0x20, 0x0001);  // a cache to clear
        EXPECT_HR(m_server->ClearCache(0), S_OK);
        return;
      // A change to the station already current still calls every StationChanged sink.
      case SinkList::StationChanged: EXPECT_HR(m_tuner.tunerNotify->StationChanged(0, 0), S_OK); return;
      case SinkList::QueryStationChange:
        // The veto in `allow` is not checked; only the calls the sinks receive matter here.
        EXPECT_HR(m_tuner.tunerNotify->QueryStationChange(0, 1, &allow), S_OK);
        return;
    }
  }
};

// The first sink unadvises itself and the second from its first callback:
// the walk goes on to the third, the two are never called again and their
// references are released.
TEST_P(SinkListTest, SinkMayUnAdviseItselfAndOthersFromItsCallback) {
  CTestSink first, second, third;
  DWORD c1 = kNone, c2 = kNone, c3 = kNone;
  ASSERT_HR(Advise(&c1, first), S_OK);
  ASSERT_HR(Advise(&c2, second), S_OK);
  ASSERT_HR(Advise(&c3, third), S_OK);
  HRESULT unadvisedFirst = E_FAIL, unadvisedSecond = E_FAIL;
  // Runs during the first sink's first call, on whichever thread the server calls it from, and
  // changes c1 and c2 through the reference captures.
  first.reaction = [&] {
    unadvisedFirst = UnAdvise(&c1);
    unadvisedSecond = UnAdvise(&c2);
  };

  CallEverySink();
  EXPECT_HR(unadvisedFirst, S_OK);
  EXPECT_HR(unadvisedSecond, S_OK);
  EXPECT_EQ(c1, kNone);
  EXPECT_EQ(c2, kNone);
  // Exactly one call: the first sink is gone before the second CallEverySink.
  EXPECT_EQ(first.Calls().size(), 1u);
  EXPECT_TRUE(second.Calls().empty()) << "unadvised before its turn in the walk";
  const size_t thirdCalls = third.Calls().size();
  EXPECT_GT(thirdCalls, 0u) << "the walk goes on after the removals";
  EXPECT_EQ(first.Refs(), 1u);
  EXPECT_EQ(second.Refs(), 1u);

  CallEverySink();
  EXPECT_EQ(first.Calls().size(), 1u);
  EXPECT_TRUE(second.Calls().empty());
  EXPECT_GT(third.Calls().size(), thirdCalls);
  EXPECT_HR(UnAdvise(&c3), S_OK);
  EXPECT_EQ(third.Refs(), 1u);
}

// A registration dropped because its sink answered "not connected" keeps its
// cookie for its owner: a newcomer gets another one, and the owner's later
// UnAdvise ends its own registration, not the newcomer's.
TEST_P(SinkListTest, StaleCookieOfADroppedSinkRemovesNoOtherRegistration) {
  // Fails every call, QueryStationChange too, with the "object not connected" code the server
  // treats as a lost client.
  CTestSink dropped(CO_E_OBJNOTCONNECTED, CO_E_OBJNOTCONNECTED), newcomer, later;
  DWORD droppedCookie = kNone, newcomerCookie = kNone, laterCookie = kNone;
  ASSERT_HR(Advise(&droppedCookie, dropped), S_OK);
  CallEverySink();
  ASSERT_EQ(dropped.Calls().size(), 1u);
  EXPECT_EQ(dropped.Refs(), 1u) << "the registration let go of its sink";

  ASSERT_HR(Advise(&newcomerCookie, newcomer), S_OK);
  // The dropped registration's cookie is still held for its owner, so the newcomer cannot get the
  // same number.
  EXPECT_NE(newcomerCookie, droppedCookie);
  const DWORD stale = droppedCookie;
  // The owner ends its own dropped registration; the newcomer must survive this.
  EXPECT_HR(UnAdvise(&droppedCookie), S_OK);
  CallEverySink();
  EXPECT_FALSE(newcomer.Calls().empty()) << "the newcomer is still registered";
  EXPECT_EQ(dropped.Calls().size(), 1u);

  ASSERT_HR(Advise(&laterCookie, later), S_OK);
  // Page cookies are opaque numbers that are not reused; the others are list
  // indexes, held for the owner until it lets go.
  if (GetParam().list != SinkList::Page) {
    // UnAdvise reset the owner's cookie to kNone.
    EXPECT_EQ(droppedCookie, kNone) << "the owner's UnAdvise ended its registration";
    // Once its owner let go, the index is handed to the next registration.
    EXPECT_EQ(laterCookie, stale) << "the index is free once its owner let go";
  }
  EXPECT_HR(UnAdvise(&newcomerCookie), S_OK);
  EXPECT_HR(UnAdvise(&laterCookie), S_OK);
  EXPECT_EQ(newcomer.Refs(), 1u);
  EXPECT_EQ(later.Refs(), 1u);
}

// The seven cases run both parameterized tests above, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Lists, SinkListTest,
                         testing::Values(SinkListCase{"Page", SinkList::Page},
                                         SinkListCase{"Header", SinkList::Header},
                                         SinkListCase{"ServiceData", SinkList::ServiceData},
                                         SinkListCase{"Special", SinkList::Special},
                                         SinkListCase{"StationReload", SinkList::StationReload},
                                         SinkListCase{"StationChanged", SinkList::StationChanged},
                                         SinkListCase{"QueryStationChange", SinkList::QueryStationChange}),
                         ttxtest::CaseName());

TEST_F(AdviseTest, PageSinkMayAdviseFromItsCallback) {
  CTestSink first, added;
  DWORD c1 = kNone, c2 = kNone;
  ASSERT_HR(m_server->AdvisePage(0, 1, 0x20, 0, &c1, first.Unknown()), S_OK);
  HRESULT advised = E_FAIL;
  // The guard makes the reaction advise only once, however often `first` is called later.
  first.reaction = [&] {
    if (c2 == kNone) advised = m_server->AdvisePage(0, 1, 0x21, 0, &c2, added.Unknown());
  };
  TransmitPage(1, 0x20, 0x0001);
  Drain();
  EXPECT_HR(advised, S_OK);
  TransmitPage(1, 0x21, 0x0001);
  Drain();
  // Page 0x21 is new to the cache, so `added` hears the subpage count change and then subpage
  // index 0, from subcode 0x0001.
  EXPECT_EQ(added.Calls(), (Calls{"NumSubPagesChanged", "PageChanged 0"}));
  EXPECT_HR(m_server->UnAdvisePage(&c1), S_OK);
  EXPECT_HR(m_server->UnAdvisePage(&c2), S_OK);
  EXPECT_EQ(added.Refs(), 1u);
}

// Clearing another station's cache from StationReload announces a reload
// again, to the same sinks, while the first announcement is still running.
TEST_F(AdviseTest, StationSinkMayClearACacheFromStationReload) {
  CTestSink sink;
  DWORD cookie = kNone;
  TransmitPage(1, 0x20, 0x0001);
  // Page 0x20 is filed under station 2 too, so ClearCache(2) has a cache to clear and announces
  // it.
  m_engine->Engine().SetCurrentStation(2);
  TransmitPage(1, 0x20, 0x0001);
  m_engine->Engine().SetCurrentStation(0);
  ASSERT_HR(m_server->AdviseStation(&cookie, sink.Unknown()), S_OK);
  HRESULT cleared = E_FAIL;
  sink.reaction = [&] {
    // Advances `cleared` past E_FAIL, so the nested StationReload clears nothing more and the
    // recursion ends after one level.
    if (cleared == E_FAIL) cleared = m_server->ClearCache(2);
  };

  ASSERT_HR(m_server->ClearCache(0), S_OK);
  EXPECT_HR(cleared, S_OK);
  // One reload for station 0 and one, nested inside it, for station 2.
  EXPECT_EQ(sink.Calls(), (Calls{"StationReload", "StationReload"}));
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  EXPECT_HR(m_server->GetTeletextPage(2, 1, 0x20, &subPage, &page, -1), S_FALSE) << "station 2 was cleared";
  EXPECT_HR(m_server->UnAdviseStation(&cookie), S_OK);
  EXPECT_EQ(sink.Refs(), 1u);
}

// Whichever way the tuner reports a new station, a page begun before it is
// not filed under the new station when the next header ends it.
TEST_F(AdviseTest, TunerReportedStationDropsThePageBegunBefore) {
  struct Case {
    const char* name;
    std::function<void(ttxtest::CTestSourceTuner&)> report;
  } cases[] = {
      {"StationChanged", [](ttxtest::CTestSourceTuner& t) { t.tunerNotify->StationChanged(0, 3); }},
      {"StationListChanged",
       [](ttxtest::CTestSourceTuner& t) {
         // The tuner reports station 3 as current, and the list change alone makes the server
         // adopt it.
         t.current = 3;
         t.tunerNotify->StationListChanged();
       }},
  };
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on station 0, so the page below is begun there.
    m_tuner.tunerNotify->StationChanged(0, 0);
    HeaderFields header;
    header.magazine = 1, header.page = 0x40;
    Deliver(ttxtest::PagePackets(header, {{1, "BEGUN ON ZERO"}}));
    c.report(m_tuner);
    short station = -9;
    m_server->GetStation(&station);
    EXPECT_EQ(station, 3);
    // This header of magazine 1 ends the page begun before the change.
    Deliver({ttxtest::TimeFiller(1)});
    TELETEXT_PAGE page;
    BYTE subPage = 0;
    // The page is found under neither the new station nor the old one.
    EXPECT_HR(m_server->GetTeletextPage(3, 1, 0x40, &subPage, &page, -1), S_FALSE);
    EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x40, &subPage, &page, -1), S_FALSE);
  }
}

// Refused because the object lacks the interface, first as source and then as tuner; a null source
// gives E_POINTER.
TEST_F(AdviseTest, StartCacheRefusesObjectsWithoutTheInterfaces) {
  ttxtest::CTestSourceTuner& tuner = m_tuner;
  CPlainObject plain;
  EXPECT_HR(m_server->StartCache(&plain, static_cast<ITvTuner*>(&tuner)), E_NOINTERFACE);
  EXPECT_HR(m_server->StartCache(static_cast<ITvTuner*>(&tuner), &plain), E_NOINTERFACE);
  EXPECT_HR(m_server->StartCache(nullptr, static_cast<ITvTuner*>(&tuner)), E_POINTER);
  // Only the fixture's own reference is left, so no refusal holds on to the tuner.
  EXPECT_EQ(tuner.Refs(), 1u) << "nothing held after a refusal";
}

}  // namespace

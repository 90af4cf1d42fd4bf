// The console client's logic against an in-process server under Wine: pages
// fed through the engine and printed as text, a followed page printed again
// when it is retransmitted, stations from a tuner, search hits, waiting, and
// every failing server call reported with its HRESULT.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ClientEvents.h"
#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "HeaderSink.h"
#include "HResultAssertions.h"
#include "HResultText.h"
#include "PageSink.h"
#include "SearchSink.h"
#include "ServerTestSupport.h"
#include "StackObject.h"
#include "TeletextClient.h"
#include "TeletextServer.h"
#include "TestSourceTuner.h"
#include "TvTuner.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

// A stream target that the client's thread writes and the test reads.
class CSharedText final : public std::streambuf {
 public:
  // Returns a copy taken under the lock, so the test thread never reads the string while the
  // client's thread is appending to it.
  std::string Text() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
  }
  // Waits (loosely: the machine may be loaded) until `needle` has been written.
  bool WaitFor(const std::string& needle) const {
    // Polls up to 1000 times with a 10 ms sleep between tries, so it gives up after roughly ten
    // seconds. It returns false rather than failing, which lets callers print the text written so
    // far.
    for (int i = 0; i < 1000; ++i) {
      if (Text().find(needle) != std::string::npos) return true;
      Sleep(10);
    }
    return false;
  }

 protected:
  // This is the single-character path of the stream. An end-of-file value is passed back without
  // being stored; any other character is appended under the same lock that Text takes.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_text += static_cast<char>(c);
    }
    return c;
  }
  // This is the bulk path. The whole run is appended in one locked step, so a snapshot holds all
  // of one write or none of it. Returning `n` tells the stream that every character was accepted.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_text.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  // It is mutable so that the const Text and WaitFor can lock it.
  mutable std::mutex m_lock;
  std::string m_text;
};

// Lines 1-24 of a page with only the rows given, as the client prints them.
std::string Rows(const std::map<int, std::string>& rows) {
  std::string text;
  for (int row = 1; row <= 24; ++row) {
    const auto it = rows.find(row);
    text += (it != rows.end() ? it->second : "") + "\n";
  }
  return text;
}

// The sink's COM face: one identity, its own interface and no other,
// counted references down to a final zero; and what it posts, after the
// client has let go of the queue, still lands in it.
template <class Sink, class Interface, class Call>
void CheckSink(const char* name, Call call, ClientEventKind kind) {
  // SCOPED_TRACE names the sink in every failure, since the same checks run for all three sinks.
  SCOPED_TRACE(name);
  auto events = std::make_shared<CClientEvents>();
  Interface* sink = nullptr;
  // The 5 given here is the number the queue is later asked for with Wait(5, 0). The events test
  // shows that Wait drops events carrying another number.
  ASSERT_HR(Sink::Create(events, 5, &sink), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_HR(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(sink));
  // The count is 1 because QueryInterface added a reference to the one that Create handed out.
  EXPECT_EQ(unknown->Release(), 1u);
  // The out pointer starts as a non-null value (its own address), so the next check proves that a
  // refused QueryInterface writes null into it.
  void* other = &other;
  EXPECT_HR(sink->QueryInterface(IID_ITeletextServer, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_HR(sink->QueryInterface(__uuidof(Interface), nullptr), E_POINTER);
  EXPECT_EQ(sink->AddRef(), 2u);
  EXPECT_EQ(sink->Release(), 1u);

  // The weak pointer watches the queue's lifetime without keeping it alive. The raw pointer lets
  // the test read the queue after its own shared pointer is gone.
  std::weak_ptr<CClientEvents> queue = events;
  CClientEvents* raw = events.get();
  // From here on, only the sink holds the queue.
  events.reset();
  EXPECT_FALSE(queue.expired()) << "the sink keeps the queue";
  EXPECT_HR(call(sink), S_OK);
  // Reading through `raw` is only valid while the sink still lives, which is why this comes before
  // the final Release.
  const std::optional<ClientEvent> posted = raw->Wait(5, 0);
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(posted->kind, kind);
  // Dropping the last reference destroys the sink, and with it the queue's last owner. `raw` must
  // not be used after this.
  EXPECT_EQ(sink->Release(), 0u);
  EXPECT_TRUE(queue.expired()) << "the last sink reference frees the queue";
}

// Each lambda makes the one call that should post an event of the kind named beside it.
TEST(ClientSinkTest, SinksAreSmallFreeThreadedObjects) {
  CheckSink<CPageSink, IPageAdvise>("PageSink", [](IPageAdvise* s) { return s->PageChanged(3); },
                                    ClientEventKind::PageChanged);
  CheckSink<CHeaderSink, IHeaderAdvise>("HeaderSink", [](IHeaderAdvise* s) { return s->HeaderChanged(0); },
                                        ClientEventKind::HeaderChanged);
  CheckSink<CSearchSink, ISearchAdvise>("SearchSink", [](ISearchAdvise* s) { return s->Finished(); },
                                        ClientEventKind::SearchFinished);
}

// A server whose calls answer as a test says (S_OK with harmless outputs by
// default) and that records the calls made.
class CScriptedServer final : public ttxtest::CStackObject<ITeletextServer> {
 public:
  // Maps a method name to the HRESULT it returns. Names not listed get the method's fallback.
  std::map<std::string, HRESULT> answers;
  // Every call's name, in the order the calls were made, so tests can check the order of advising
  // and unadvising.
  std::vector<std::string> calls;

  // Unlike the other methods, this one defaults to S_FALSE and never writes its outputs.
  STDMETHODIMP GetTeletextPage(short, BYTE, BYTE, BYTE*, TELETEXT_PAGE*, LONG) noexcept override {
    return Answer("GetTeletextPage", S_FALSE);
  }
  STDMETHODIMP GetHeaderRow(short, BYTE, BYTE*) noexcept override { return Answer("GetHeaderRow"); }
  // Outputs are written before Answer, so they are set even when a test scripts a failure.
  STDMETHODIMP GetNumStations(short* count) noexcept override {
    *count = 2;
    return Answer("GetNumStations");
  }
  STDMETHODIMP GetStationName(short, BSTR* name) noexcept override {
    *name = nullptr;
    return Answer("GetStationName");
  }
  STDMETHODIMP SetStation(short) noexcept override { return Answer("SetStation"); }
  // AdvisePage hands out cookie 7, and UnAdvisePage overwrites the cookie it is given.
  STDMETHODIMP AdvisePage(short, BYTE, BYTE, BYTE, DWORD* cookie, IUnknown*) noexcept override {
    *cookie = 7;
    return Answer("AdvisePage");
  }
  STDMETHODIMP UnAdvisePage(DWORD* cookie) noexcept override {
    *cookie = 0xFFFFFFFF;
    return Answer("UnAdvisePage");
  }
  STDMETHODIMP AdviseHeader(short, BYTE, DWORD* cookie, IUnknown*) noexcept override {
    *cookie = 0xFFFFFFFF;
    return Answer("AdviseHeader");
  }
  STDMETHODIMP UnAdviseHeader(DWORD*) noexcept override { return Answer("UnAdviseHeader"); }
  STDMETHODIMP AdviseStation(DWORD*, IUnknown*) noexcept override { return Answer("AdviseStation"); }
  STDMETHODIMP UnAdviseStation(DWORD*) noexcept override { return Answer("UnAdviseStation"); }
  STDMETHODIMP StartTeletextSearch(BSTR, LONG, LONG, LONG, DWORD* cookie, IUnknown*, LONG) noexcept override {
    *cookie = 0xFFFFFFFF;
    return Answer("StartTeletextSearch");
  }
  STDMETHODIMP EndTeletextSearch(ULONG) noexcept override { return Answer("EndTeletextSearch"); }
  STDMETHODIMP GetNumSubPages(short, BYTE, BYTE, BYTE* count) noexcept override {
    *count = 0;
    return Answer("GetNumSubPages");
  }
  STDMETHODIMP GetStation(short* station) noexcept override {
    *station = 0;
    return Answer("GetStation");
  }
  STDMETHODIMP StopCache() noexcept override { return Answer("StopCache"); }
  STDMETHODIMP StartCache(IUnknown*, IUnknown*) noexcept override { return Answer("StartCache"); }
  STDMETHODIMP ClearCache(short) noexcept override { return Answer("ClearCache"); }
  STDMETHODIMP GetServiceData(short, BYTE, BYTE, BYTE, BYTE*) noexcept override { return Answer("GetServiceData"); }
  STDMETHODIMP AdviseServiceData(short, BYTE, BYTE, BYTE, DWORD*, IUnknown*) noexcept override {
    return Answer("AdviseServiceData");
  }
  STDMETHODIMP UnAdviseServiceData(DWORD*) noexcept override { return Answer("UnAdviseServiceData"); }
  STDMETHODIMP RegisterSurrogate(BSTR, BSTR, LONG) noexcept override { return Answer("RegisterSurrogate"); }
  STDMETHODIMP AdviseSpecial(short, _SpecialAdvise, DWORD*, IUnknown*) noexcept override {
    return Answer("AdviseSpecial");
  }
  STDMETHODIMP UnAdviseSpecial(DWORD*) noexcept override { return Answer("UnAdviseSpecial"); }

 private:
  // The call is recorded before the answer is chosen, so a scripted failure still shows up in
  // `calls`.
  HRESULT Answer(const std::string& call, HRESULT fallback = S_OK) {
    calls.push_back(call);
    const auto it = answers.find(call);
    return it != answers.end() ? it->second : fallback;
  }
};

class TeletextClientTest : public ttxtest::ServerTest {
 protected:
  // The base SetUp runs first because the client takes `m_server` as soon as it is constructed.
  void SetUp() override {
    ttxtest::ServerTest::SetUp();
    // With `obliging` false (as set in the station test), SetStation is not carried out at once
    // and SelectStation times out.
    m_tuner.obliging = true;  // SetStation tunes at once, as a real tuner would
    // The client writes normal output to `m_out` and messages to `m_err`; tests read both through
    // their CSharedText buffers.
    m_client = std::make_unique<CTeletextClient>(m_server.Get(), m_out, m_err);
  }
  // The client is destroyed before the base TearDown, so it lets go of the server's connections
  // while the server is still there.
  void TearDown() override {
    m_client.reset();
    ttxtest::ServerTest::TearDown();
  }

  // A page of `magazine` in national option `option`, ended by a
  // time-filling header.
  void Transmit(int magazine, int page, int subcode, const std::vector<std::pair<int, std::string>>& rows,
                int option = 0, const char* header = "HEADER") {
    HeaderFields fields;
    // The comma operator assigns the four fields in order within one statement.
    fields.magazine = magazine, fields.page = page, fields.subcode = subcode, fields.text = header;
    std::vector<Packet> packets = ttxtest::PagePackets(fields, rows);
    // C12-C14 in bits 1-3 of header byte 9: option = 4 x C12 + 2 x C13 + C14.
    packets[0][9] = ttx::Hamming84Encode((option >> 2 & 1) << 1 | (option >> 1 & 1) << 2 | (option & 1) << 3);
    // The time filler of the same magazine is what ends the page just sent.
    packets.push_back(ttxtest::TimeFiller(magazine));
    Deliver(packets);
  }

  CTeletextClient& Client() { return *m_client; }
  // Runs `operation` on a thread of its own in the multithreaded apartment.
  template <class Operation>
  std::thread Start(Operation operation) {
    // The operation is copied into the thread. The result is stored before `m_done` is set, and
    // both are atomics, so a reader that sees `m_done` also sees the result.
    return std::thread([operation, this] {
      // Each worker thread joins the multithreaded apartment itself, because COM initialisation
      // belongs to a thread.
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      m_result = operation();
      m_done = true;
      CoUninitialize();
    });
  }

  // The second argument, 2, is the current station, as the ListStations test shows with "current
  // station 2".
  ttxtest::CTestSourceTuner m_tuner{{L"ONE", L"TWO", L"DR\u00DCBEN", L"FOUR"}, 2};  // outlives TearDown's StopCache
  CSharedText m_outText, m_errText;
  // The streams are declared after their buffers, so the buffers exist when the streams are built
  // and are destroyed after them.
  std::ostream m_out{&m_outText};
  std::ostream m_err{&m_errText};
  std::unique_ptr<CTeletextClient> m_client;
  // Holds E_PENDING until a worker thread stores the operation's result.
  std::atomic<HRESULT> m_result{E_PENDING};
  std::atomic<bool> m_done{false};
};

TEST_F(TeletextClientTest, PrintsACachedPageAsText) {
  // German subset: ~ is sharp s, [ is A-umlaut.  Row 3 switches to mosaics
  // and back; row 2 is not transmitted.
  Transmit(1, 0x23, 0, {{1, "Stra~e [rger"}, {3, "\x11\x7F\x7F\x07ok"}}, 1);
  // The page argument is the magazine and the page number in hex: {1, 0x23} is printed as page
  // 123.
  ASSERT_HR(Client().PrintPage({1, 0x23}), S_OK);
  // In the expected row 3, each control code shows as a space, so the row reads: space, two
  // blocks, space, "ok".
  EXPECT_EQ(m_outText.Text(), "page 123 subpage 1 of 1 (station 0)\nP123    HEADER\n" +
                                  Rows({{1, "Stra\u00DFe \u00C4rger"}, {3, " \u2592\u2592 ok"}}));
  EXPECT_EQ(m_errText.Text(), "");
}

TEST_F(TeletextClientTest, SubpagesByIndexAndPagesNotCached) {
  Transmit(1, 0x50, 0x0001, {{1, "FIRST"}});
  Transmit(1, 0x50, 0x0002, {{1, "SECOND"}});
  Transmit(1, 0x50, 0x0003, {{1, "THIRD"}});
  // The third value is a zero-based subpage index: index 1 is printed as "subpage 2 of 3".
  ASSERT_HR(Client().PrintPage({1, 0x50, 1}), S_OK);
  EXPECT_EQ(m_outText.Text(), "page 150 subpage 2 of 3 (station 0)\nP150    HEADER\n" + Rows({{1, "SECOND"}}));

  struct Case {
    ClientPage page;
    const char* error;
  } cases[] = {
      {{1, 0x50, 5}, "page 150 subpage 6 is not in the cache of station 0\n"},
      {{1, 0x51}, "page 151 is not in the cache of station 0\n"},
      {{0, 0x50}, "page 850 is not in the cache of station 0\n"},
  };
  // Magazine 0 is printed as 8, so {0, 0x50} reports page 850.
  for (const Case& c : cases) {
    // Only the text added by this case is compared, because `m_err` keeps everything written
    // before it.
    const size_t before = m_errText.Text().size();
    EXPECT_HR(Client().PrintPage(c.page), S_FALSE) << c.error;
    EXPECT_EQ(m_errText.Text().substr(before), c.error);
  }

  // With no station being received, each of the three operations below is refused with the same
  // message and returns S_FALSE.
  m_engine->Engine().SetCurrentStation(-1);
  SearchRequest search;
  search.phrase = L"SECOND";
  const std::string noStation = "no station is being received (the server reports station -1)\n";
  EXPECT_HR(Client().PrintPage({1, 0x50}), S_FALSE);
  EXPECT_HR(Client().Follow({1, 0x50}, {1, 0}), S_FALSE);
  EXPECT_HR(Client().Search(search), S_FALSE);
  // The last three messages must be the "no station" line once for each operation.
  EXPECT_EQ(m_errText.Text().substr(m_errText.Text().size() - 3 * noStation.size()), noStation + noStation + noStation);
}

TEST_F(TeletextClientTest, FollowPrintsThePageAgainWhenItIsRetransmitted) {
  Transmit(1, 0x70, 0, {{1, "FIRST"}});
  // With an interval of 0, the magazine's rolling header is printed between the two page prints
  // (the `between` text checked below).
  Client().SetHeaderInterval(0);
  // The call ends with "update limit reached" after one update, well before any time limit.
  std::thread follow = Start([this] { return Client().Follow({1, 0x70}, {30, 1}); });
  // The test waits for the first print before retransmitting, so the second transmission counts as
  // an update and not as the page's first state.
  ASSERT_TRUE(m_outText.WaitFor("FIRST")) << m_outText.Text();
  Transmit(1, 0x70, 0, {{1, "SECOND"}});
  // The test polls for up to about ten seconds. Interrupt is only a fallback, so that join cannot
  // hang.
  for (int i = 0; i < 1000 && !m_done; ++i) Sleep(10);
  if (!m_done) Client().Interrupt();
  follow.join();

  EXPECT_HR(m_result.load(), S_OK);
  const std::string out = m_outText.Text();
  const std::string page = "P170    HEADER\n";
  const std::string first = "following page 170 (station 0)\npage 170 subpage 1 of 1 (station 0)\n" + page +
                            Rows({{1, "FIRST"}});
  const std::string second = "page 170 subpage 1 of 1 (station 0)\n" + page + Rows({{1, "SECOND"}}) +
                             "stopped following page 170 after 1 update (update limit reached)\n";
  EXPECT_EQ(out.substr(0, first.size()), first);
  ASSERT_GE(out.size(), second.size());
  EXPECT_EQ(out.substr(out.size() - second.size()), second);
  // Between them, the magazine's header as it rolls: the page's own header
  // or the time-filling one that ended it.
  const std::string between = out.substr(first.size(), out.size() - first.size() - second.size());
  // rfind with position 0 tests whether `between` starts with "header P1".
  EXPECT_TRUE(between.rfind("header P1", 0) == 0) << between;
  EXPECT_EQ(m_errText.Text(), "");

  // The header connection is gone: its list is empty again, so the next
  // registration gets the first cookie.
  ComPtr<IHeaderAdvise> sink;
  // The sink gets a queue of its own, since the test only needs it to occupy the server's header
  // list.
  ASSERT_HR(CHeaderSink::Create(std::make_shared<CClientEvents>(), 9, sink.Receive()), S_OK);
  DWORD cookie = 0xFFFFFFFF;
  ASSERT_HR(m_server->AdviseHeader(0, 1, &cookie, sink.Get()), S_OK);
  // Cookie 0 shows the list was empty, which means Follow's own header registration was removed.
  EXPECT_EQ(cookie, 0u);
  EXPECT_HR(m_server->UnAdviseHeader(&cookie), S_OK);
}

TEST_F(TeletextClientTest, FollowUndoesBothConnectionsAtTheEnd) {
  CScriptedServer server;
  CTeletextClient client(&server, m_out, m_err);
  // The page is never delivered, so Follow ends with S_OK once its limit is reached. The recorded
  // calls show that the connections are undone in the reverse order of their setup.
  ASSERT_HR(client.Follow({4, 0x10}, {1, 0}), S_OK);
  const std::vector<std::string> want{"GetStation",      "AdvisePage",    "AdviseHeader", "GetTeletextPage",
                                      "UnAdviseHeader", "UnAdvisePage"};
  EXPECT_EQ(server.calls, want);
  EXPECT_EQ(m_errText.Text(), "");
}

TEST_F(TeletextClientTest, FollowOfOneSubpageIgnoresTheOthers) {
  Transmit(1, 0x71, 0x0001, {{1, "A1"}});
  Transmit(1, 0x71, 0x0002, {{1, "B1"}});
  // Subpage index 1 follows subpage 2 only. The test waits for "B1" so the retransmissions below
  // count as updates.
  std::thread follow = Start([this] { return Client().Follow({1, 0x71, 1}, {30, 1}); });
  ASSERT_TRUE(m_outText.WaitFor("B1"));
  Transmit(1, 0x71, 0x0001, {{1, "A2"}});
  Transmit(1, 0x71, 0x0002, {{1, "B2"}});
  for (int i = 0; i < 1000 && !m_done; ++i) Sleep(10);
  if (!m_done) Client().Interrupt();
  follow.join();
  EXPECT_HR(m_result.load(), S_OK);
  const std::string out = m_outText.Text();
  // A result of 0 from rfind(..., 0) means the output starts with the follow line for subpage 2.
  EXPECT_EQ(out.rfind("following page 171 subpage 2 (station 0)\n", 0), 0u) << out;
  EXPECT_NE(out.find("page 171 subpage 2 of 2 (station 0)\nP171    HEADER\n" + Rows({{1, "B2"}})), std::string::npos)
      << out;
  EXPECT_EQ(out.find("A2"), std::string::npos) << "subpage 1 is not followed";
}

TEST_F(TeletextClientTest, FollowEndsAtItsTimeLimitOrWhenInterrupted) {
  // Nothing is transmitted: the time limit ends it.
  ASSERT_HR(Client().Follow({2, 0x00}, {1, 0}), S_OK);
  // With nothing transmitted, the follow reports 0 updates and ends at its time limit.
  EXPECT_EQ(m_outText.Text(),
            "following page 200 (station 0)\nstopped following page 200 after 0 updates (time limit reached)\n");

  // The empty limits keep this follow running until Interrupt. The wait below also covers the
  // start of this second follow, so the interrupt cannot arrive before it begins.
  std::thread follow = Start([this] { return Client().Follow({2, 0x00}, {}); });
  ASSERT_TRUE(m_outText.WaitFor("following page 200 (station 0)\nstopped following page 200 after 0 updates "
                                "(time limit reached)\nfollowing page 200"));
  Client().Interrupt();
  follow.join();
  // An interrupted follow returns S_FALSE, while a follow ended by a limit returns S_OK.
  EXPECT_HR(m_result.load(), S_FALSE);
  EXPECT_NE(m_outText.Text().find("after 0 updates (interrupted)\n"), std::string::npos);
  // An interrupt stays: the next operation ends at once, cleanly.
  EXPECT_HR(Client().Follow({2, 0x00}, {}), S_FALSE);
}

TEST_F(TeletextClientTest, StationsFromTheTuner) {
  // Before StartCache the server has no tuner, so it reports 0 stations and station 0.
  ASSERT_HR(Client().ListStations(), S_OK);
  EXPECT_EQ(m_outText.Text(), "0 stations, current station 0\n") << "no tuner yet";

  // The same test tuner is passed as both of StartCache's arguments.
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  const size_t before = m_outText.Text().size();
  ASSERT_HR(Client().ListStations(), S_OK);
  EXPECT_EQ(m_outText.Text().substr(before),
            "4 stations, current station 2\n0 ONE\n1 TWO\n2 DR\u00DCBEN (current)\n3 FOUR\n");
}

TEST_F(TeletextClientTest, SelectStationWaitsForTheTuner) {
  ASSERT_HR(m_server->StartCache(static_cast<ITvTuner*>(&m_tuner), static_cast<ITvTuner*>(&m_tuner)), S_OK);
  // A short poll interval keeps the station waits in this test brief.
  Client().SetPollInterval(10);
  EXPECT_HR(Client().SelectStation(1, 10000), S_OK);
  short station = -1;
  m_server->GetStation(&station);
  EXPECT_EQ(station, 1);
  EXPECT_EQ(m_errText.Text(), "");

  // Stations are numbered from 0, so 4 is out of range when the tuner has 4.
  EXPECT_HR(Client().SelectStation(4, 10000), S_FALSE);
  EXPECT_EQ(m_errText.Text(), "station 4 does not exist (the tuner reports 4 stations)\n");

  m_tuner.obliging = false;
  // Because the tuner no longer obeys, the wait runs out. 200 ms is printed as "0.2 s", and the
  // station is still the 1 selected above.
  EXPECT_HR(Client().SelectStation(3, 200), S_FALSE);
  EXPECT_NE(m_errText.Text().find("station 3 was not selected within 0.2 s (the current station is 1)\n"),
            std::string::npos)
      << m_errText.Text();
}

TEST_F(TeletextClientTest, WaitForPageReturnsWhenThePageArrives) {
  Client().SetPollInterval(10);
  // 200 ms appears as "0.2 s" in the message.
  EXPECT_HR(Client().WaitForPage({3, 0x33}, 200), S_FALSE);
  EXPECT_EQ(m_errText.Text(), "page 333 did not arrive within 0.2 s\n");

  std::thread waiter = Start([this] { return Client().WaitForPage({3, 0x33}, 30000); });
  // The sleep lets the waiter start waiting first. With a 30 s limit, the result is S_OK either
  // way.
  Sleep(50);
  Transmit(3, 0x33, 0, {{1, "ARRIVED"}});
  waiter.join();
  EXPECT_HR(m_result.load(), S_OK);
  ASSERT_HR(Client().PrintPage({3, 0x33}), S_OK);
  EXPECT_NE(m_outText.Text().find("ARRIVED"), std::string::npos);
}

// In the expected lines, columns are zero-based. In "Weather: rain and sun", "rain" starts at 9
// and "sun" at 18. Each page is reported once, at its first match.
TEST_F(TeletextClientTest, SearchPrintsEveryHitAndTheEnd) {
  Transmit(1, 0x20, 0x0001, {{1, "Weather: rain and sun"}});
  Transmit(1, 0x20, 0x0002, {{1, "RAIN ALL DAY"}});
  Transmit(3, 0x45, 0, {{1, "London news"}});
  Transmit(0, 0x02, 0, {{1, "Sun on Sunday"}});
  struct Case {
    const wchar_t* phrase;
    bool allWords, matchCase, wholeWord;
    const char* out;
  } cases[] = {
      {L"rain sun", true, false, false,
       "found page 120 subpage 1 row 1 column 9: Weather: rain and sun\nsearch finished: 1 hit\n"},
      {L"sun news", false, false, false,
       "found page 802 subpage 1 row 1 column 0: Sun on Sunday\n"
       "found page 120 subpage 1 row 1 column 18: Weather: rain and sun\n"
       "found page 345 subpage 1 row 1 column 7: London news\nsearch finished: 3 hits\n"},
      {L"RAIN", false, true, false, "found page 120 subpage 2 row 1 column 0: RAIN ALL DAY\nsearch finished: 1 hit\n"},
      {L"on", false, false, true, "found page 802 subpage 1 row 1 column 4: Sun on Sunday\nsearch finished: 1 hit\n"},
      {L"snow", false, false, false, "search finished: 0 hits\n"},
  };
  for (const Case& c : cases) {
    const size_t before = m_outText.Text().size();
    SearchRequest request;
    request.phrase = c.phrase;
    // The "on" case is a whole-word search: it matches at column 4 of "Sun on Sunday" and skips
    // "London". The "RAIN" case matches case, so it finds only subpage 2.
    request.allWords = c.allWords, request.matchCase = c.matchCase, request.wholeWord = c.wholeWord;
    EXPECT_HR(Client().Search(request), S_OK);
    EXPECT_EQ(m_outText.Text().substr(before), c.out);
  }
  EXPECT_EQ(m_errText.Text(), "");
}

TEST_F(TeletextClientTest, EventsOfAnotherOperationAndRepeatsAreDropped) {
  // Two events are the same when their kind and subpage match. Wait(2, ...) passes only events
  // posted with operation 2.
  CClientEvents events;
  ClientEvent header{ClientEventKind::HeaderChanged, 2};
  ClientEvent page{ClientEventKind::PageChanged, 2};
  ClientEvent stale{ClientEventKind::PageChanged, 1};
  // The stale event carries operation 1, so Wait(2, ...) drops it.
  events.Post(stale);
  events.Post(header);
  events.Post(header);  // still waiting: posted once
  page.subPage = 3;
  events.Post(page);
  // The repeat of subpage 3 is merged while the first copy is still waiting. Subpage 4 is a
  // different event and stays.
  events.Post(page);
  page.subPage = 4;
  events.Post(page);
  std::vector<std::string> got;
  // The loop ends when Wait returns no event. Each entry is the kind as a number and the subpage:
  // "1/0" is the header and "0/3" is page subpage 3.
  while (const std::optional<ClientEvent> e = events.Wait(2, 0)) {
    got.push_back(std::to_string(static_cast<int>(e->kind)) + "/" + std::to_string(e->subPage));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1/0", "0/3", "0/4"}));
  // After Interrupt, the next Wait returns an Interrupted event even though no page event is
  // queued.
  events.Interrupt();
  const std::optional<ClientEvent> after = events.Wait(2, 0);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->kind, ClientEventKind::Interrupted);
}

TEST(TeletextClientFailureTest, HResultsAreShownWithTheirMeaning) {
  struct Case {
    HRESULT hr;
    const char* start;
  } cases[] = {
      {REGDB_E_CLASSNOTREG, "0x80040154 ("},
      {RPC_E_DISCONNECTED, "0x80010108 ("},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "0x80070002 ("},
  };
  for (const Case& c : cases) {
    // The text is the code as eight uppercase hex digits, then a space and the system's message in
    // parentheses.
    const std::string text = DescribeHResult(c.hr);
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
    // The parentheses must enclose at least one character of message text.
    EXPECT_GT(text.size(), std::strlen(c.start) + 1) << text;
  }
  // A code that has no system message gives the bare hex value, with nothing after it.
  EXPECT_EQ(DescribeHResult(static_cast<HRESULT>(0xA0001234)), "0xA0001234") << "no text for an unknown code";
}

TEST(TeletextClientFailureTest, EveryFailingCallIsReportedWithItsHResult) {
  // This test has no fixture, so it joins the multithreaded apartment for the whole loop itself.
  ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  struct Case {
    const char* name;
    const char* failing;
    // The case lambdas capture nothing, so each converts to this plain function pointer.
    HRESULT (*operation)(CTeletextClient&);
    const char* error;                 // start of the message
    std::vector<std::string> undone;  // calls that must follow the failure
  } cases[] = {
      {"PrintPageWithoutStation", "GetStation", [](CTeletextClient& c) { return c.PrintPage({1, 0}); },
       "GetStation failed: 0x80010108", {}},
      {"PrintPage", "GetTeletextPage", [](CTeletextClient& c) { return c.PrintPage({1, 0}); },
       "GetTeletextPage for page 100 failed: 0x80010108", {}},
      {"FollowPage", "AdvisePage", [](CTeletextClient& c) { return c.Follow({1, 0}, {1, 0}); },
       "AdvisePage for page 100 failed: 0x80010108", {}},
      {"FollowHeaderUndoesThePage", "AdviseHeader", [](CTeletextClient& c) { return c.Follow({1, 0}, {1, 0}); },
       "AdviseHeader for magazine 1 failed: 0x80010108", {"UnAdvisePage"}},
      {"FollowUnadvise", "UnAdviseHeader", [](CTeletextClient& c) { return c.Follow({1, 0}, {1, 0}); },
       "UnAdviseHeader failed: 0x80010108", {"UnAdvisePage"}},
      {"Stations", "GetNumStations", [](CTeletextClient& c) { return c.ListStations(); },
       "GetNumStations failed: 0x80010108", {}},
      {"StationName", "GetStationName", [](CTeletextClient& c) { return c.ListStations(); },
       "GetStationName(0) failed: 0x80010108", {}},
      {"SetStation", "SetStation", [](CTeletextClient& c) { return c.SelectStation(1, 100); },
       "SetStation(1) failed: 0x80010108", {}},
      {"Search", "StartTeletextSearch",
       [](CTeletextClient& c) {
         SearchRequest request;
         request.phrase = L"news";
         return c.Search(request);
       },
       "StartTeletextSearch failed: 0x80010108", {}},
  };
  constexpr HRESULT kDisconnected = RPC_E_DISCONNECTED;  // 0x80010108: the server's process is gone
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case keeps answers and recorded calls from carrying over between
    // cases.
    CScriptedServer server;
    server.answers[c.failing] = kDisconnected;
    CSharedText outText, errText;
    std::ostream out(&outText), err(&errText);
    CTeletextClient client(&server, out, err);
    // The failing call's HRESULT must come back unchanged from the client operation.
    EXPECT_EQ(c.operation(client), kDisconnected);
    EXPECT_EQ(errText.Text().rfind(c.error, 0), 0u) << errText.Text();
    // The undo calls are searched for from the failing call onward, so they must come after it.
    const auto failed = std::find(server.calls.begin(), server.calls.end(), c.failing);
    ASSERT_NE(failed, server.calls.end());
    for (const std::string& undo : c.undone) {
      EXPECT_NE(std::find(failed, server.calls.end(), undo), server.calls.end()) << undo << " after the failure";
    }
  }
  CoUninitialize();
}

}  // namespace

// The server's COM face over the engine, in process under Wine: packets in
// through IWorldStandardTeletextNotify, pages out through ITeletextServer with
// their HRESULTs, one engine per process, and page events delivered on the
// notification thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "HResultAssertions.h"
#include "LumiServerTestSupport.h"
#include "ServerTestSupport.h"
#include "StackObject.h"
#include "TeletextServer.h"
#include "TestPaths.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

// Builds on ttxtest::ServerTest, which supplies the m_server and m_engine references and the
// Deliver call used throughout; the helpers here only cut packets into frames.
class TeletextServerTest : public ttxtest::ServerTest {
 protected:
  // Delivers packets as a capture source does, in frames of 20.
  void DeliverInFrames(const std::vector<Packet>& packets) {
    // Steps in strides of 20 and clamps the last slice, so 45 packets go out as frames of 20, 20
    // and 5, and an empty vector sends no frame at all.
    for (size_t at = 0; at < packets.size(); at += 20) {
      const size_t end = std::min(at + 20, packets.size());
      // The offsets are cast to ptrdiff_t because iterator arithmetic takes a signed difference.
      Deliver(std::vector<Packet>(packets.begin() + static_cast<ptrdiff_t>(at),
                                  packets.begin() + static_cast<ptrdiff_t>(end)));
    }
  }

  // A page of magazine 1, ended by a time-filling header.
  void TransmitPage(int page, int subcode, const char* row1) {
    // Only page and subcode are set; every other field keeps the HeaderFields default, which the
    // tests read back as magazine 1.
    HeaderFields header;
    header.page = page;
    header.subcode = subcode;
    // The closing header is what completes the page; without it the page would stay under assembly
    // and retrieval would give S_FALSE.
    DeliverInFrames(ttxtest::EndedPage(header, row1));
  }
};

TEST_F(TeletextServerTest, PagesReceivedThroughTheSourceInterfaceAreRetrieved) {
  TransmitPage(0x23, 0x0002, "SECOND SUBPAGE");

  TELETEXT_PAGE page;
  // The 0xCD fill shows which bytes the server really writes: row 1 below must come back empty,
  // not as leftover fill.
  std::memset(&page, 0xCD, sizeof page);
  // Subcode 0x0002 lands in slot 1, so asking for subpage 1 finds it, and GetNumSubPages reports 2
  // although only this one subpage was sent.
  BYTE subPage = 1;
  ASSERT_HR(m_server->GetTeletextPage(0, 1, 0x23, &subPage, &page, -1), S_OK);
  EXPECT_EQ(subPage, 1);
  EXPECT_EQ(ttxtest::RowText(page.Display[0]), ttxtest::Padded("SECOND SUBPAGE"));
  EXPECT_TRUE(ttx::IsRowEmpty(page.Display[1]));

  BYTE count = 0xCD;
  EXPECT_HR(m_server->GetNumSubPages(0, 1, 0x23, &count), S_OK);
  EXPECT_EQ(count, 2);
}

// Unknown pages, channels and magazines give S_FALSE rather than an error, and only a null
// out-pointer is refused outright.
TEST_F(TeletextServerTest, ResultCodesOfRetrieval) {
  TransmitPage(0x00, 0, "INDEX");
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  BYTE count = 0xCD;
  BYTE row[42];
  std::memset(row, 0xCD, sizeof row);

  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x01, &subPage, &page, 0), S_FALSE) << "page not cached";
  EXPECT_HR(m_server->GetTeletextPage(-1, 1, 0x00, &subPage, &page, 0), S_FALSE) << "channel -1";
  EXPECT_HR(m_server->GetTeletextPage(0, 8, 0x00, &subPage, &page, 0), S_FALSE) << "magazine 8";
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x00, nullptr, &page, 0), E_POINTER);
  // GetNumSubPages treats channel -1 as E_UNEXPECTED and writes nothing, while a valid but unseen
  // station 5 gives S_OK with a count of zero.
  EXPECT_HR(m_server->GetNumSubPages(-1, 1, 0x00, &count), E_UNEXPECTED);
  EXPECT_EQ(count, 0xCD) << "left untouched";
  EXPECT_HR(m_server->GetNumSubPages(5, 1, 0x00, &count), S_OK);
  EXPECT_EQ(count, 0) << "station never received";

  // Magazine 8 is out of range; unlike GetTeletextPage, which answers S_FALSE, GetHeaderRow
  // refuses it with E_INVALIDARG.
  EXPECT_HR(m_server->GetHeaderRow(0, 8, row), E_INVALIDARG);
  EXPECT_EQ(row[0], 0xCD) << "refused call leaves the row alone";
  EXPECT_HR(m_server->GetHeaderRow(0, 1, row), S_OK);
  // Header rows come back with the top bit of each byte cleared, so the comparison masks the
  // transmitted byte with 0x7F.
  EXPECT_EQ(row[10], ttxtest::TimeFiller(1)[10] & 0x7F) << "latest header of magazine 1, parity removed";

  // No packet 29 has been received for station 0, so there is nothing to return.
  EXPECT_HR(m_server->GetServiceData(0, 0, 29, 0, row), S_FALSE);
  EXPECT_HR(m_server->ClearCache(0), S_OK);
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0), S_FALSE) << "cleared";
  // Clearing a station with no cache still succeeds.
  EXPECT_HR(m_server->ClearCache(77), S_OK) << "station never seen";
}

// The row is compared byte for byte with the packet as sent, so service data is stored raw,
// without the parity stripping that header rows get.
TEST_F(TeletextServerTest, ServiceDataIsStoredPerStation) {
  Deliver({ttxtest::ServicePacket(1, 30, 5)});
  BYTE row[42];
  ASSERT_HR(m_server->GetServiceData(0, 1, 30, 5, row), S_OK);
  EXPECT_EQ(std::memcmp(row, ttxtest::ServicePacket(1, 30, 5).data(), 42), 0);
  // Station 1 received nothing, so station 0's packet must not be visible there.
  EXPECT_HR(m_server->GetServiceData(1, 1, 30, 5, row), S_FALSE);
}

// A second server object answers from the cache that the first fixture's traffic filled, and
// Acquire hands back the very engine the fixture holds.
TEST_F(TeletextServerTest, EveryServerObjectSharesOneEngine) {
  ComPtr<ITeletextServer> second;
  ASSERT_HR(CTeletextServer::Create(second.Receive()), S_OK);
  TransmitPage(0x50, 0, "SHARED");
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  EXPECT_HR(second->GetTeletextPage(0, 1, 0x50, &subPage, &page, -1), S_OK);

  ComPtr<CTeletext> again;
  ASSERT_HR(CTeletext::Acquire(again.Receive()), S_OK);
  EXPECT_EQ(again.Get(), m_engine.Get());
}

// Both the server object and m_engine hold the engine, so both references are dropped before a
// fresh pair is created.
TEST_F(TeletextServerTest, TheEngineEndsWithItsLastReference) {
  TransmitPage(0x51, 0, "GONE LATER");
  CTeletext* before = m_engine.Get();
  m_server.Release();
  m_engine.Release();

  ASSERT_HR(CTeletextServer::Create(m_server.Receive()), S_OK);
  ASSERT_HR(CTeletext::Acquire(m_engine.Receive()), S_OK);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x51, &subPage, &page, -1), S_FALSE)
      << "a new engine starts empty (old engine " << before << ")";
}

// The source and the tuner are handed one notify object with one identity.
TEST_F(TeletextServerTest, SourceAndTunerGetOneNotifyObject) {
  // One object serves as both the source and the tuner, as StartCache receives them.
  ttxtest::CTestSourceTuner source;
  ASSERT_HR(m_server->StartCache(static_cast<IWorldStandardTeletext*>(&source), static_cast<ITvTuner*>(&source)),
            S_OK);
  ASSERT_TRUE(source.notify);
  ComPtr<IUnknown> unknown;
  ComPtr<ITvTunerNotify> tunerNotify;
  ComPtr<IUnknown> again;
  // By the COM identity rule, IUnknown reached through either notify interface must be the same
  // pointer.
  ASSERT_HR(source.notify.As(unknown), S_OK);
  ASSERT_HR(unknown.As(tunerNotify), S_OK);
  ASSERT_HR(tunerNotify.As(again), S_OK);
  EXPECT_EQ(again.Get(), unknown.Get());
  ComPtr<ITeletextServer> wrong;
  // A failed QueryInterface must report E_NOINTERFACE and leave the output null.
  EXPECT_HR(unknown.As(wrong), E_NOINTERFACE);
  EXPECT_EQ(wrong.Get(), nullptr);
  // The local references are released before StopCache so the notify object is held only by the
  // server and the source.
  unknown.Release();
  tunerNotify.Release();
  again.Release();
  EXPECT_HR(m_server->StopCache(), S_OK);
}

// The header starts the page, the overflow frame is discarded together with the page under
// assembly, and the time filler then has nothing to complete.
TEST_F(TeletextServerTest, AnOverflowFrameIsLoggedAndIgnored) {
  HeaderFields header;
  header.page = 0x60;
  Deliver(ttxtest::PagePackets(header, {{1, "LOST"}}));
  Deliver({ttxtest::DisplayRow(1, 2, "IGNORED")}, ST_BUFFER_OVERFLOW);
  Deliver({ttxtest::TimeFiller(1)});
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  EXPECT_HR(m_server->GetTeletextPage(0, 1, 0x60, &subPage, &page, -1), S_FALSE)
      << "the page under assembly is lost";
}

// A page sink that counts the calls the notification thread makes.
class CCountingPageSink final : public ttxtest::CStackObject<IPageAdvise> {
 public:
  // The thread id is recorded so the test can prove the callback ran off the test thread; every
  // field is atomic because that thread writes while the test thread reads.
  STDMETHODIMP PageChanged(BYTE subPage) noexcept override {
    lastSubPage = subPage;
    threadId = GetCurrentThreadId();
    ++pageChanged;
    return S_OK;
  }
  STDMETHODIMP NumSubPagesChanged() noexcept override {
    ++numSubPagesChanged;
    return S_OK;
  }
  STDMETHODIMP SubPageChanged() noexcept override {
    ++subPageChanged;
    return S_OK;
  }
  std::atomic<int> pageChanged{0}, numSubPagesChanged{0}, subPageChanged{0};
  std::atomic<BYTE> lastSubPage{0xFF};
  std::atomic<DWORD> threadId{0};
};

// Polls for at most 500 × 10 ms, which is five seconds, and returns whether the count was reached.
bool WaitFor(const std::atomic<int>& counter, int value) {
  for (int i = 0; i < 500 && counter.load() < value; ++i) Sleep(10);
  return counter.load() >= value;
}

// The sink is added only after the first transmission, so it sees just the two later ones; the
// last PageChanged carries slot 1, the slot of subcode 0x0002.
TEST_F(TeletextServerTest, PageEventsReachSinksOnTheNotificationThread) {
  CCountingPageSink sink;
  TransmitPage(0x70, 0x0001, "FIRST");
  ASSERT_EQ(m_engine->Engine().AddPageSink(0, 1, 0x70, 0, &sink), ttx::EngineResult::Ok);

  TransmitPage(0x70, 0x0001, "AGAIN");  // same subpage: changed, not new
  TransmitPage(0x70, 0x0002, "NEW");    // a new slot
  ASSERT_TRUE(WaitFor(sink.pageChanged, 2)) << "got " << sink.pageChanged.load();
  ASSERT_TRUE(WaitFor(sink.subPageChanged, 1));
  EXPECT_EQ(sink.numSubPagesChanged.load(), 1);
  EXPECT_EQ(sink.lastSubPage.load(), 1);
  // The events must arrive on a thread other than the test thread.
  EXPECT_NE(sink.threadId.load(), GetCurrentThreadId());
  // The sink lives on the stack, so it is removed before it goes out of scope.
  m_engine->Engine().RemovePageSink(0, 1, 0x70, 0, &sink);
}

TEST_F(TeletextServerTest, RealArchiveThroughTheSourceInterface) {
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A .t42 file is a plain run of 42-byte packets, so its size must be a whole multiple of 42.
  ASSERT_EQ(bytes.size() % 42, 0u);
  std::vector<Packet> packets(bytes.size() / 42);
  // Copying bytes.size() bytes into the vector of packets relies on a Packet being exactly 42
  // contiguous bytes.
  std::memcpy(packets.data(), bytes.data(), bytes.size());
  DeliverInFrames(packets);

  int pages = 0;
  for (BYTE magazine = 0; magazine < 8; ++magazine) {
    // Pages 0x00 to 0xFE are queried; a page counts once however many subpages it has.
    for (int page = 0; page < 0xFF; ++page) {
      BYTE count = 0;
      ASSERT_HR(m_server->GetNumSubPages(0, magazine, static_cast<BYTE>(page), &count), S_OK);
      pages += count > 0;
    }
  }
  // The archive holds 103 pages of magazine 2 (332 headers: pages with
  // subpages come more than once, so the page left under assembly at the end
  // has been cached already).
  EXPECT_EQ(pages, 103);
  TELETEXT_PAGE page;
  BYTE subPage = 0;
  // Magazine 2, page 0x00 is the page numbered 200.
  EXPECT_HR(m_server->GetTeletextPage(0, 2, 0x00, &subPage, &page, 0), S_OK) << "page 200";
}

}  // namespace

// A bounded stress run of the server in process under Wine: packets flow
// while client threads advise and unadvise, read pages, search and clear the
// cache.  Nothing may deadlock or crash, and a registration that stays for
// the whole run hears every event meant for it, exactly once.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "HResultAssertions.h"
#include "ServerTestSupport.h"
#include "StackObject.h"
#include "TeletextServer.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

// One server object and the engine it uses are driven at once. A feeder thread pushes page and
// service packets straight into the engine, while four client threads in the multithreaded
// apartment advise, read, search, clear and unadvise through the server. A stayer sink registered
// before the run counts header and service-data callbacks, and these counts are compared with the
// feeder's totals once the queue settles. The client sinks need only be released by the end. The
// inner scope releases the server before CoUninitialize.
constexpr DWORD kNone = 0xFFFFFFFF;

// Counts every callback of every sink interface.
class CCountingSink final
    : public ttxtest::CStackObject<IPageAdvise, IHeaderAdvise, IServiceDataAdvise, ISearchAdvise> {
 public:
  // All three page callbacks feed one counter; progress, found-page and unavailable callbacks are
  // not counted.
  STDMETHODIMP PageChanged(BYTE) noexcept override { return Count(pages); }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return Count(pages); }
  STDMETHODIMP SubPageChanged() noexcept override { return Count(pages); }
  STDMETHODIMP HeaderChanged(DWORD) noexcept override { return Count(headers); }
  STDMETHODIMP ServiceDataUpdate(short, BYTE, BYTE, BYTE) noexcept override { return Count(serviceData); }
  STDMETHODIMP MadeProgress(int, int) noexcept override { return S_OK; }
  STDMETHODIMP Finished() noexcept override { return Count(finished); }
  STDMETHODIMP FoundPage(short, BYTE, BYTE, BYTE, int, int) noexcept override { return S_OK; }
  STDMETHODIMP ProgressInfoUnavailable() noexcept override { return S_OK; }

  // Atomic because callbacks arrive on other threads while the test thread reads the counters.
  std::atomic<int> pages{0}, headers{0}, serviceData{0}, finished{0};

 private:
  static HRESULT Count(std::atomic<int>& counter) {
    ++counter;
    return S_OK;
  }
};

TEST(ServerStressTest, ClientsPacketsSearchesAndClearsTogether) {
  ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    ComPtr<ITeletextServer> server;
    ComPtr<CTeletext> engine;
    ASSERT_HR(CTeletextServer::Create(server.Receive()), S_OK);
    // Frames delivered to this engine reach the registrations made through the server.
    ASSERT_HR(CTeletext::Acquire(engine.Receive()), S_OK);
    // Makes station 0 current, the station that every advise below names.
    engine->Engine().SetCurrentStation(0);

    // Registrations that stay for the whole run.
    CCountingSink stayer;
    DWORD headerCookie = kNone, serviceCookie = kNone;
    // The stayer hears headers of magazine 1 only, matching how headersSent counts.
    ASSERT_HR(server->AdviseHeader(0, 1, &headerCookie, stayer.Unknown()), S_OK);
    ASSERT_HR(server->AdviseServiceData(0, 0, 30, 0, &serviceCookie, stayer.Unknown()), S_OK);

    constexpr int kFrames = 600;
    std::atomic<bool> feeding{true};
    // Written only by the feeder and read only after it is joined.
    int headersSent = 0, serviceSent = 0;
    std::thread feeder([&] {
      for (int f = 0; f < kFrames; ++f) {
        HeaderFields h;
        // Magazines alternate 1, 2, 1 …, so the stayer hears every second header: 600 frames give
        // 300.
        h.magazine = 1 + f % 2;
        h.page = f % 40;
        h.subcode = 1 + f % 3;
        std::vector<Packet> packets = ttxtest::PagePackets(h, {{1, "STRESS NEWS"}, {2, "MORE"}});
        packets.push_back(ttxtest::ServicePacket(0, 30, 0));
        ttxtest::DeliverFrame(*engine.Get(), packets);
        headersSent += h.magazine == 1;
        ++serviceSent;
      }
      feeding = false;
    });

    std::vector<std::thread> clients;
    std::vector<std::unique_ptr<CCountingSink>> sinks;
    // All sinks exist before any thread starts, so the vector is never resized while clients index
    // into it.
    for (int c = 0; c < 4; ++c) sinks.push_back(std::make_unique<CCountingSink>());
    for (int c = 0; c < 4; ++c) {
      clients.emplace_back([&, c] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A fixed seed per client gives every run the same choice of pages, searches and clears.
        std::mt19937 random(1234 + c);
        CCountingSink& sink = *sinks[c];
        while (feeding) {
          DWORD page = kNone, header = kNone, search = kNone;
          const BYTE p = static_cast<BYTE>(random() % 40);
          EXPECT_HR(server->AdvisePage(0, 1, p, 0, &page, sink.Unknown()), S_OK);
          EXPECT_HR(server->AdviseHeader(0, 2, &header, sink.Unknown()), S_OK);
          TELETEXT_PAGE record;
          BYTE sub = 0;
          // Result unchecked: the page may not be cached yet, or may just have been cleared.
          server->GetTeletextPage(0, 1, p, &sub, &record, 0);
          if (random() % 8 == 0) {
            BSTR phrase = SysAllocString(L"news");
            EXPECT_HR(server->StartTeletextSearch(phrase, 0, 0, 0, &search, sink.Unknown(), 1), S_OK);
            SysFreeString(phrase);
          }
          // Only client 0 clears the cache, on about one pass in sixteen.
          if (c == 0 && random() % 16 == 0) server->ClearCache(0);
          EXPECT_HR(server->UnAdvisePage(&page), S_OK);
          EXPECT_HR(server->UnAdviseHeader(&header), S_OK);
          // Ends only a search started in this pass.
          if (search != kNone) server->EndTeletextSearch(search);
        }
        CoUninitialize();
      });
    }
    feeder.join();
    for (std::thread& t : clients) t.join();

    // The notification thread works through its queue: wait for the count
    // to settle at what was sent.
    for (int i = 0; i < 1000 && (stayer.headers < headersSent || stayer.serviceData < serviceSent); ++i) Sleep(5);
    Sleep(50);
    EXPECT_EQ(stayer.headers.load(), headersSent);
    EXPECT_EQ(stayer.serviceData.load(), serviceSent);
    // The stayer never registered for pages.
    EXPECT_EQ(stayer.pages.load(), 0);
    server->UnAdviseHeader(&headerCookie);
    server->UnAdviseServiceData(&serviceCookie);
    // 1 = the sink's own reference, so the server released both registrations.
    EXPECT_EQ(stayer.Refs(), 1u);
    // WaitUntilReleased waits for the count to fall instead of checking it once.
    for (auto& sink : sinks) {
      // Searches end on their own threads.
      EXPECT_TRUE(sink->WaitUntilReleased()) << "every registration and search released its sink; refs "
                                             << sink->Refs();
    }
  }
  CoUninitialize();
}

}  // namespace

// The shared engine's life under Wine: it ends with the last server object
// whatever the clients left behind (searches never ended) and on whatever
// thread that object goes (a sink's callback on the notification thread,
// the packet source's thread, the tuner's or a search's), a search that
// waits for its client holds up no other client, and a new engine is made
// only once the one before it has ended.
//
// Calls that could hang run on a thread of the test's own with a deadline,
// so that a hang fails the test instead of stopping the run.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "ComPtr.h"
#include "DumpFile.h"
#include "EngineTestSupport.h"
#include "HostProcess.h"
#include "HResultAssertions.h"
#include "LumiServerTestSupport.h"
#include "StackObject.h"
#include "TeletextServer.h"
#include "TestPaths.h"
#include "TextConversion.h"

namespace {

using std::chrono::seconds;
using ttxtest::CTestSourceTuner;

constexpr DWORD kNone = 0xFFFFFFFF;
constexpr DWORD kDeadlineMs = 10000;

// Work on a thread of its own.  The destructor waits for the work to end,
// but no longer than the deadline: a thread that hangs is left behind with
// its work, so that the test reports the hang and the run goes on.
class CWorkThread {
 public:
  explicit CWorkThread(std::function<void()> work) : m_work(new std::function<void()>(std::move(work))) {
    m_thread = CreateThread(nullptr, 0, ThreadProc, m_work, 0, nullptr);
  }
  ~CWorkThread() {
    if (!m_thread) {
      delete m_work;
      return;
    }
    if (EndsWithin(kDeadlineMs)) delete m_work;
    CloseHandle(m_thread);
  }
  CWorkThread(const CWorkThread&) = delete;
  CWorkThread& operator=(const CWorkThread&) = delete;

  bool Started() const { return m_thread != nullptr; }
  bool EndsWithin(DWORD ms) const { return m_thread && WaitForSingleObject(m_thread, ms) == WAIT_OBJECT_0; }

 private:
  static DWORD WINAPI ThreadProc(void* work) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (*static_cast<std::function<void()>*>(work))();
    CoUninitialize();
    return 0;
  }
  std::function<void()>* m_work;
  HANDLE m_thread = nullptr;
};

// A manual-reset event.
class CEvent {
 public:
  CEvent() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CEvent() { CloseHandle(m_handle); }
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  void Set() { SetEvent(m_handle); }
  bool WaitWithin(DWORD ms) { return WaitForSingleObject(m_handle, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE m_handle;
};

bool EngineEnded(const CTestSourceTuner& tuner) {
  return ttxtest::WaitFor([&] { return tuner.tunerUnadvises.load() == 1; }, seconds(10));
}

// A server object made now has an engine of its own: no station yet.
void ExpectANewEngine() {
  ComPtr<ITeletextServer> next;
  ASSERT_HR(CTeletextServer::Create(next.Receive()), S_OK);
  short station = 99;
  EXPECT_HR(next->GetStation(&station), S_OK);
  EXPECT_EQ(station, -1) << "a new engine";
}

class EngineLifetimeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_HR(CTeletextServer::Create(m_server.Receive()), S_OK);
    ASSERT_HR(m_server->StartCache(m_source.Unknown(), m_source.Unknown()), S_OK);
  }
  void TearDown() override {
    m_server.Release();
    CoUninitialize();
  }

  CTestSourceTuner m_source;
  ComPtr<ITeletextServer> m_server;
};

// ---- Searches -------------------------------------------------------------------

// Counts the search callbacks; Finished sets an event.
class CSearchSink final : public ttxtest::CStackObject<ISearchAdvise> {
 public:
  STDMETHODIMP MadeProgress(int, int) noexcept override { return S_OK; }
  STDMETHODIMP Finished() noexcept override {
    finished.Set();
    return S_OK;
  }
  STDMETHODIMP FoundPage(short, BYTE, BYTE, BYTE, int, int) noexcept override { return S_OK; }
  STDMETHODIMP ProgressInfoUnavailable() noexcept override { return S_OK; }

  CEvent finished;
};

DWORD StartSearch(ITeletextServer* server, IUnknown* sink, HRESULT expected = S_OK) {
  DWORD cookie = kNone;
  BSTR phrase = SysAllocString(L"news");
  EXPECT_EQ(server->StartTeletextSearch(phrase, 0, 0, 0, &cookie, sink, 1), expected);
  SysFreeString(phrase);
  return cookie;
}

TEST_F(EngineLifetimeTest, ASearchNeverEndedDoesNotKeepTheEngine) {
  CSearchSink sink;
  StartSearch(m_server, &sink);
  ASSERT_TRUE(sink.finished.WaitWithin(kDeadlineMs));

  m_server.Release();  // without EndTeletextSearch, as a client that died
  EXPECT_EQ(m_source.tunerUnadvises.load(), 1) << "the engine ended with the last server object";
  EXPECT_EQ(m_source.Refs(), 1u) << "source and tuner released";
  EXPECT_EQ(sink.Refs(), 1u) << "the search and its sink released";
  ExpectANewEngine();
}

// Answers QueryInterface for ISearchAdvise only when the test lets it: a
// client slow to answer, or one whose process is busy.
class CSlowClient final : public ttxtest::CStackObject<IUnknown> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (riid != IID_ISearchAdvise) return CStackObject::QueryInterface(riid, ppv);
    asked.Set();
    answer.WaitWithin(kDeadlineMs * 2);
    return sink.QueryInterface(riid, ppv);
  }

  CEvent asked, answer;
  CSearchSink sink;
};

TEST_F(EngineLifetimeTest, AStartWaitingForItsClientHoldsUpNoOtherClient) {
  CSlowClient slow;
  DWORD slowCookie = kNone;
  CWorkThread slowStart([&] { slowCookie = StartSearch(m_server, &slow); });
  ASSERT_TRUE(slow.asked.WaitWithin(kDeadlineMs));

  CSearchSink quick;
  CWorkThread quickStartAndEnd([&] {
    const DWORD cookie = StartSearch(m_server, &quick);
    quick.finished.WaitWithin(kDeadlineMs);
    m_server->EndTeletextSearch(cookie);
  });
  EXPECT_TRUE(quickStartAndEnd.EndsWithin(kDeadlineMs)) << "held up while another client's start waits";

  slow.answer.Set();
  ASSERT_TRUE(slowStart.EndsWithin(kDeadlineMs));
  ASSERT_TRUE(quickStartAndEnd.EndsWithin(kDeadlineMs));
  EXPECT_NE(slowCookie, kNone);
  EXPECT_HR(m_server->EndTeletextSearch(slowCookie), S_OK);
  EXPECT_TRUE(slow.sink.WaitUntilReleased()) << "the slow client's search released its sink";
  EXPECT_TRUE(quick.WaitUntilReleased()) << "the quick client's search released its sink";
}

// ---- The last server object released from a callback ------------------------------

enum class Callback { HeaderChanged, StationReload, StationChanged, SearchProgress };

// A client that is handed the last server reference and lets it go in the
// callback it waits for, on whichever thread the server makes that call;
// one that `asksAgain` then asks for a new server object there.
class CReleasingSink final : public ttxtest::CStackObject<IHeaderAdvise, IStationAdvise, ISearchAdvise> {
 public:
  explicit CReleasingSink(Callback callback, bool asksAgain = false)
      : m_callback(callback), m_asksAgain(asksAgain) {}

  STDMETHODIMP HeaderChanged(DWORD) noexcept override { return On(Callback::HeaderChanged); }
  STDMETHODIMP QueryStationChange(short) noexcept override { return S_OK; }
  STDMETHODIMP StationChanged(short) noexcept override { return On(Callback::StationChanged); }
  STDMETHODIMP StationReload() noexcept override { return On(Callback::StationReload); }
  STDMETHODIMP MadeProgress(int, int) noexcept override { return On(Callback::SearchProgress); }
  STDMETHODIMP Finished() noexcept override { return S_OK; }
  STDMETHODIMP FoundPage(short, BYTE, BYTE, BYTE, int, int) noexcept override { return S_OK; }
  STDMETHODIMP ProgressInfoUnavailable() noexcept override { return S_OK; }

  // Takes over the caller's reference.
  void Take(ITeletextServer* server) {
    m_server = server;
    m_handed.Set();
  }

  CEvent released;
  std::atomic<HRESULT> askedAgain{E_FAIL};  // what asking for a new server object gave

 private:
  HRESULT On(Callback callback) {
    if (callback != m_callback || !m_handed.WaitWithin(kDeadlineMs)) return S_OK;
    if (ITeletextServer* server = m_server.exchange(nullptr)) {
      server->Release();
      if (m_asksAgain) {
        ComPtr<ITeletextServer> again;
        askedAgain = CTeletextServer::Create(again.Receive());
      }
      released.Set();
    }
    return S_OK;
  }

  const Callback m_callback;
  const bool m_asksAgain;
  CEvent m_handed;
  std::atomic<ITeletextServer*> m_server{nullptr};
};

struct CallbackCase {
  const char* name;
  Callback callback;
  // Registers the sink through `server`.
  std::function<void(ITeletextServer* server, IUnknown* sink)> advise;
  // Makes the server call the sink: what the source or the tuner does, on a
  // thread of its own.
  std::function<void(CTestSourceTuner& source)> trigger;
};

const CallbackCase kCallbackCases[] = {
    {"HeaderSinkOnTheNotificationThread", Callback::HeaderChanged,
     [](ITeletextServer* server, IUnknown* sink) {
       DWORD cookie = kNone;
       EXPECT_HR(server->AdviseHeader(0, 1, &cookie, sink), S_OK);
     },
     [](CTestSourceTuner& source) { source.Deliver(ttxtest::PageOf(0x10, "HEADER")); }},
    {"StationReloadOnTheSourceThread", Callback::StationReload,
     [](ITeletextServer* server, IUnknown* sink) {
       DWORD cookie = kNone;
       EXPECT_HR(server->AdviseStation(&cookie, sink), S_OK);
     },
     [](CTestSourceTuner& source) {
       source.Deliver(ttxtest::PageOf(0x10, "CACHED"));
       source.Deliver({ttxtest::TimeFiller(1)}, ST_CHANNEL_CHANGE);  // station 0's cache goes
     }},
    {"StationChangedOnTheTunerThread", Callback::StationChanged,
     [](ITeletextServer* server, IUnknown* sink) {
       DWORD cookie = kNone;
       EXPECT_HR(server->AdviseStation(&cookie, sink), S_OK);
     },
     [](CTestSourceTuner& source) {
       const ComPtr<ITvTunerNotify> notify = source.tunerNotify;
       notify->StationChanging(0, 0);
       notify->StationChanged(0, 0);
     }},
    {"SearchSinkOnTheSearchThread", Callback::SearchProgress,
     [](ITeletextServer* server, IUnknown* sink) { StartSearch(server, sink); },  // never ended
     [](CTestSourceTuner&) {}},
};

class ReleaseFromCallbackTest : public EngineLifetimeTest, public testing::WithParamInterface<CallbackCase> {};

TEST_P(ReleaseFromCallbackTest, EndsTheEngine) {
  CReleasingSink sink(GetParam().callback);
  GetParam().advise(m_server, sink.Unknown());
  sink.Take(m_server.Detach());

  CWorkThread trigger([&] { GetParam().trigger(m_source); });
  EXPECT_TRUE(trigger.EndsWithin(kDeadlineMs)) << "the source or tuner call returns";
  ASSERT_TRUE(sink.released.WaitWithin(kDeadlineMs)) << "the callback came";
  EXPECT_TRUE(EngineEnded(m_source));
  EXPECT_TRUE(sink.WaitUntilReleased()) << "the sink is released with the engine; refs " << sink.Refs();
  ExpectANewEngine();
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ReleaseFromCallbackTest, testing::ValuesIn(kCallbackCases),
                         [](const testing::TestParamInfo<CallbackCase>& param) { return std::string(param.param.name); });

// The end waits for the notification thread, so a server object asked for
// there cannot wait for the end: it is refused, and the end goes on.
TEST_F(EngineLifetimeTest, AServerObjectAskedForWithinTheEndIsRefused) {
  CReleasingSink sink(Callback::HeaderChanged, /*asksAgain=*/true);
  DWORD cookie = kNone;
  ASSERT_HR(m_server->AdviseHeader(0, 1, &cookie, sink.Unknown()), S_OK);
  sink.Take(m_server.Detach());

  ASSERT_HR(m_source.Deliver(ttxtest::PageOf(0x10, "HEADER")), S_OK);
  ASSERT_TRUE(sink.released.WaitWithin(kDeadlineMs)) << "the callback came and returned";
  EXPECT_HR(sink.askedAgain.load(), CO_E_SERVER_STOPPING);
  EXPECT_TRUE(EngineEnded(m_source));
  EXPECT_TRUE(sink.WaitUntilReleased()) << "the sink is released with the engine; refs " << sink.Refs();
  ExpectANewEngine();
}

// ---- A new engine after the last ----------------------------------------------------

// A packet source whose first Unadvise, the first step of the engine's end,
// waits until the test lets it go.
class CHeldSource final : public ttxtest::CStackObject<IWorldStandardTeletext> {
 public:
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override {
    notify = pNotify;
    return S_OK;
  }
  STDMETHODIMP Unadvise() noexcept override {
    if (!m_held.exchange(true)) {
      unadvising.Set();
      letGo.WaitWithin(kDeadlineMs * 2);
    }
    return S_OK;
  }

  ComPtr<IWorldStandardTeletextNotify> notify;
  CEvent unadvising, letGo;

 private:
  std::atomic<bool> m_held{false};
};

// Recording into `path` for the engines made while this lives.
class CRecordingSettings {
 public:
  static constexpr wchar_t kKey[] = L"Software\\Velmor Tessaline\\lumiview";

  explicit CRecordingSettings(const std::string& path) {
    const DWORD record = 1;
    const std::wstring file = ttx::Widen(path);
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"Record Dump File", REG_DWORD, &record, sizeof record);
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"Dump File", REG_SZ, file.c_str(),
                    static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
  }
  ~CRecordingSettings() {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"Record Dump File");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"Dump File");
  }
  CRecordingSettings(const CRecordingSettings&) = delete;
  CRecordingSettings& operator=(const CRecordingSettings&) = delete;
};

TEST(EngineSuccessionTest, ANewServerObjectWaitsUntilTheEngineBeforeHasEnded) {
  ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  const std::string path = ttxtest::ScratchFile("succession.ttd");
  {
    CRecordingSettings recording(path);
    CHeldSource source;
    CTestSourceTuner tuner;
    ComPtr<ITeletextServer> server;
    ASSERT_HR(CTeletextServer::Create(server.Receive()), S_OK);
    ASSERT_HR(server->StartCache(&source, tuner.Unknown()), S_OK);
    BYTE frame[1][42] = {};
    for (int i = 0; i < 3; ++i) ASSERT_HR(source.notify->TeletextData(1, frame, ST_OK), S_OK);
    source.notify.Release();

    CWorkThread ending([&] { server.Release(); });
    ASSERT_TRUE(source.unadvising.WaitWithin(kDeadlineMs));
    ComPtr<ITeletextServer> next;
    CWorkThread creating([&] { EXPECT_HR(CTeletextServer::Create(next.Receive()), S_OK); });
    // Nothing can show that the new object waits, only that it is not there
    // while the old engine is held in its end: give it a moment to appear.
    EXPECT_FALSE(creating.EndsWithin(1000)) << "a second engine while the first still ends";
    source.letGo.Set();
    ASSERT_TRUE(ending.EndsWithin(kDeadlineMs));
    ASSERT_TRUE(creating.EndsWithin(kDeadlineMs));
    EXPECT_EQ(tuner.tunerUnadvises.load(), 1);
    short station = 99;
    ASSERT_TRUE(next);
    EXPECT_HR(next->GetStation(&station), S_OK);
    EXPECT_EQ(station, -1) << "a new engine";
    next.Release();
  }
  EXPECT_EQ(ttxtest::ReadWholeFile(path), std::string(ttx::kDumpFileHeader, ttx::kDumpHeaderSize))
      << "the new engine's recording replaced the old one's whole file";
  std::remove(path.c_str());
  CoUninitialize();
}

}  // namespace

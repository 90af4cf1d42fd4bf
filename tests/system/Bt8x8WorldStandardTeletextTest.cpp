// The Bt8x8 packet source under Wine, over the test double of its two VBI
// drivers (tools/bt8x8vbi): which driver it opens, the commands it sends,
// what it delivers for what the driver answers (counts, statuses, failures,
// over-claimed counts), the Advise contract, the stream-or-direct
// marshalling of the notify interface, aggregation and the module lock.
// The source never writes the diagnostic log: every case checks that.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Bt8x8DriverDouble.h"
#include "Bt8x8WorldStandardTeletext.h"
#include "ComModule.h"
#include "ComPtr.h"
#include "HostProcess.h"
#include "HResultAssertions.h"
#include "OuterObject.h"
#include "RecordingNotify.h"
#include "SourceTestSupport.h"

namespace {

using namespace ttx::bt8x8;
using Call = CRecordingNotify::Call;
using Command = CBt8x8DriverDouble::Command;
using Packet = CBt8x8DriverDouble::Packet;

// The fixture's CScopedTestLog is built over this path, and TearDown compares the log's text with
// an empty string after every case.
constexpr char kLogPath[] = "c:\\Bt8x8SourceTest.log";
// Every wait below takes this as its limit: WaitForCalls, WaitUntilHeld and the pump loop in
// AdviseFrom. A hang therefore shows up as a failed expectation, not a stuck run.
constexpr DWORD kPatience = 10000;  // ms: generous on a loaded machine; never reached when all is well

// Packets whose bytes say which read and which row they are.
std::vector<Packet> Packets(int read, size_t rows) {
  // Each row is one packet of kPacketSize bytes. Byte i of row r in read n is n*31 + r*7 + i, cut
  // to 8 bits, so read 1 starts 31, 32, 33 in row 0 and 38 in row 1, which lets a delivered frame
  // be matched to its read.
  std::vector<Packet> packets(rows);
  for (size_t row = 0; row < rows; ++row) {
    // The cast wraps modulo 256: read 9, row 0, byte 0 is 279 and is stored as 23.
    for (size_t i = 0; i < kPacketSize; ++i) packets[row][i] = static_cast<uint8_t>(read * 31 + row * 7 + i);
  }
  return packets;
}

// The first `rows` packets back to back, as a frame carries them.
std::vector<uint8_t> FrameBytes(const std::vector<Packet>& packets, size_t rows) {
  // `rows` must not exceed packets.size(), since packets[row] is not bounds-checked. With rows 0
  // the result is empty, matching a delivery with no packets; with 900 of 1000 packets only the
  // first 900 are joined.
  std::vector<uint8_t> bytes;
  for (size_t row = 0; row < rows; ++row) bytes.insert(bytes.end(), packets[row].begin(), packets[row].end());
  return bytes;
}

// Reduces commands to their codes so a whole sequence can be compared with a vector literal.
std::vector<uint32_t> Codes(const std::vector<Command>& commands) {
  std::vector<uint32_t> codes;
  for (const Command& command : commands) codes.push_back(command.code);
  return codes;
}

// Used to show that each Advise and Unadvise pair sends exactly one of each command.
size_t CountOf(const std::vector<Command>& commands, uint32_t code) {
  const std::vector<uint32_t> codes = Codes(commands);
  return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

// No outer object is passed, so the object is stand-alone. The interface pointer lands in `source`
// through Receive, and the HRESULT is returned so a case can expect a failure.
HRESULT NewSource(IVbiDriverAccess& driver, ComPtr<IWorldStandardTeletext>& source) {
  return CBt8x8WorldStandardTeletext::CreateOverDriver(driver, nullptr, IID_IWorldStandardTeletext,
                                                       reinterpret_cast<void**>(source.Receive()));
}

// Runs `call` on a thread of its own, so a test can look at it while it is
// blocked; Join waits for it.
class CBackgroundCall {
 public:
  // The thread starts inside the constructor's member initializer, so `call` may already be
  // running when construction returns; `call` is copied into the lambda.
  template <class Call>
  explicit CBackgroundCall(Call call) : m_thread([this, call] {
      call();
      // Set only after `call` returns, so Done() staying false means the call is still blocked.
      m_done = true;
    }) {}
  // Joining here means the lambda, which captures `this`, never outlives the object. Leaving scope
  // therefore blocks until `call` returns.
  ~CBackgroundCall() { Join(); }
  bool Done() const { return m_done; }
  // The joinable check makes a second Join a no-op, so an explicit Join followed by the destructor
  // is fine.
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  // Declared before m_thread, so the atomic is already constructed when the thread starts and
  // writes it; the reverse order would let the thread touch an unbuilt member.
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

class Bt8x8SourceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // Attach takes over the creation reference, so the notify starts at one reference, the count
    // TearDown expects to find again.
    m_notify.Attach(new CRecordingNotify());
  }

  // Unadvise comes before the final Release, and Release must return 0, proving the fixture held
  // the last reference. Only after that is OpenHandles checked, since the handle is expected to be
  // closed by then.
  void TearDown() override {
    if (m_source) {
      EXPECT_HR(m_source->Unadvise(), S_OK);
      EXPECT_EQ(m_source.Detach()->Release(), 0u);
    }
    EXPECT_EQ(m_driver.OpenHandles(), 0) << "the source did not close its driver";
    EXPECT_FALSE(m_driver.HoldTimedOut()) << "a held command was never released";
    EXPECT_EQ(m_notify->Refs(), 1u) << "the source kept a reference to the notify interface";
    EXPECT_EQ(m_log.Text(), "") << "the source writes no diagnostic log";
    CoUninitialize();
  }

  void CreateSource() { ASSERT_HR(NewSource(m_driver, m_source), S_OK); }

  ttxtest::CScopedTestLog m_log{kLogPath};
  // The first flag is BT848VBI, the second BTVBI, as the case table below shows, so the fixture's
  // driver has both installed.
  CBt8x8DriverDouble m_driver{true, true};
  // Stays null in cases that never call CreateSource or that detach it; TearDown then skips
  // Unadvise and Release.
  ComPtr<IWorldStandardTeletext> m_source;
  ComPtr<CRecordingNotify> m_notify;
};

// ---- Which driver ---------------------------------------------------------------

TEST_F(Bt8x8SourceTest, OpensTheFirstDriverInstalledAndFailsAdviseWithoutOne) {
  // `tried` lists the names opened, in order: BT848VBI is always tried first, and BTVBI only when
  // the first is absent. `used` is the one whose handle stays open.
  const struct {
    const char* what;
    bool bt848;
    bool btVbi;
    std::vector<std::wstring> tried;
    const wchar_t* used;  // null: none
  } cases[] = {
      {"both installed", true, true, {kBt848DriverName}, kBt848DriverName},
      {"only BT848VBI", true, false, {kBt848DriverName}, kBt848DriverName},
      {"only BTVBI", false, true, {kBt848DriverName, kBtVbiDriverName}, kBtVbiDriverName},
      {"neither", false, false, {kBt848DriverName, kBtVbiDriverName}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBt8x8DriverDouble driver(c.bt848, c.btVbi);
    ComPtr<IWorldStandardTeletext> source;
    // OpenedNames is checked before any Advise, so the driver is opened while the object is
    // constructed.
    ASSERT_HR(NewSource(driver, source), S_OK) << "construction succeeds also without a driver";
    EXPECT_EQ(driver.OpenedNames(), c.tried);
    EXPECT_EQ(driver.OpenHandles(), c.used ? 1 : 0);
    ComPtr<CRecordingNotify> notify;
    notify.Attach(new CRecordingNotify());

    // Without a driver, Advise fails with E_FAIL yet still counts as advised: a second Advise
    // reports VFW_E_ADVISE_ALREADY_SET until Unadvise.
    if (c.used) {
      ASSERT_HR(source->Advise(notify.Get()), S_OK);
      EXPECT_TRUE(notify->WaitForCalls(1, kPatience));
    } else {
      EXPECT_HR(source->Advise(notify.Get()), E_FAIL);
      EXPECT_HR(source->Advise(notify.Get()), VFW_E_ADVISE_ALREADY_SET) << "held until Unadvise";
    }
    EXPECT_HR(source->Unadvise(), S_OK);
    const std::vector<Command> commands = driver.Commands();
    if (c.used) {
      // At least five commands: open, start, one or more reads (a delivery was seen), stop and
      // close. All of them go to the handle of the driver that was opened.
      ASSERT_GE(commands.size(), 5u);
      EXPECT_EQ(commands.front().code, kCmdOpen);
      EXPECT_EQ(commands.back().code, kCmdClose);
      for (const Command& command : commands) EXPECT_EQ(command.device, CBt8x8DriverDouble::HandleOf(c.used));
    } else {
      EXPECT_TRUE(commands.empty()) << "no driver is called without a handle";
    }
    // The source, driver and notify here are all local to the iteration, so these checks cover
    // each case's own leaks, and the fixture's members stay untouched for TearDown.
    EXPECT_EQ(notify->Refs(), 1u);
    EXPECT_EQ(source.Detach()->Release(), 0u);
    EXPECT_EQ(driver.OpenHandles(), 0);
  }
}

// The real drivers are not there under Wine: the Win32 path opens neither.
TEST_F(Bt8x8SourceTest, ClassObjectWithoutADriverCountsAsModuleLockAndFailsAdvise) {
  // Sampled first, so the check is relative to whatever other objects already hold the module.
  const LONG locks = ttx::com::ModuleLockCount();
  ComPtr<IWorldStandardTeletext> source;
  ASSERT_HR(CBt8x8WorldStandardTeletext::CreateInstance(nullptr, IID_IWorldStandardTeletext,
                                                               reinterpret_cast<void**>(source.Receive())),
            S_OK);
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks + 1);
  EXPECT_HR(source->Advise(m_notify.Get()), E_FAIL);
  EXPECT_HR(source->Unadvise(), S_OK);
  EXPECT_EQ(source.Detach()->Release(), 0u);
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks);
}

// ---- The open command -------------------------------------------------------------

TEST_F(Bt8x8SourceTest, OnlyAnOpenAnsweringThreeOrFailingEndsTheWorker) {
  // `advise` is what Advise itself returns, so Advise learns the outcome of the open command
  // before it returns. A result of 1 is treated as success; only kResultFailed or a failing call
  // stop the worker.
  const struct {
    const char* what;
    uint32_t result;
    bool callFails;
    HRESULT advise;
  } cases[] = {
      {"result 0", 0, false, S_OK},
      {"result 1 is no failure", 1, false, S_OK},
      {"result 3", kResultFailed, false, E_FAIL},
      {"the call fails", 0, true, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBt8x8DriverDouble driver(true, true);
    driver.SetOpenAnswer(c.result, c.callFails);
    ComPtr<IWorldStandardTeletext> source;
    ASSERT_HR(NewSource(driver, source), S_OK);
    ComPtr<CRecordingNotify> notify;
    notify.Attach(new CRecordingNotify());

    ASSERT_HR(source->Advise(notify.Get()), c.advise);
    if (c.advise == S_OK) {
      EXPECT_TRUE(notify->WaitForCalls(1, kPatience));
    } else {
      // After a failed open, only the open was sent: no start, stop or close follows.
      EXPECT_EQ(Codes(driver.Commands()), std::vector<uint32_t>{kCmdOpen}) << "no capture without an open driver";
      EXPECT_HR(source->Advise(notify.Get()), VFW_E_ADVISE_ALREADY_SET) << "held until Unadvise";
      EXPECT_EQ(notify->Count(), 0u);
    }
    EXPECT_HR(source->Unadvise(), S_OK);
    EXPECT_EQ(notify->Refs(), 1u);
    EXPECT_EQ(source.Detach()->Release(), 0u);
  }
}

// ---- The command sequence ------------------------------------------------------------

TEST_F(Bt8x8SourceTest, SendsOpenStartReadsStopClose) {
  CreateSource();
  // Advise returns while the worker is held in start capture: the started
  // event comes before it.
  m_driver.HoldNext(kCmdStartCapture);
  // Advise has returned while start capture is still held, so Advise does not wait for capture to
  // begin.
  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  ASSERT_TRUE(m_driver.WaitUntilHeld(kPatience));
  EXPECT_EQ(Codes(m_driver.Commands()), std::vector<uint32_t>{kCmdOpen});
  m_driver.ReleaseHeld();
  // Three deliveries mean at least three reads, so the sequence below has read commands between
  // start and stop.
  ASSERT_TRUE(m_notify->WaitForCalls(3, kPatience));

  // Unadvise returns only once stop capture and close are done.
  m_driver.HoldNext(kCmdClose);
  CBackgroundCall unadvise([this] { EXPECT_HR(m_source->Unadvise(), S_OK); });
  ASSERT_TRUE(m_driver.WaitUntilHeld(kPatience));
  // Gives Unadvise time to return early if it did not wait for close; Done() must still be false.
  Sleep(200);
  EXPECT_FALSE(unadvise.Done()) << "Unadvise returned while the driver was still closing";
  m_driver.ReleaseHeld();
  unadvise.Join();

  const std::vector<Command> commands = m_driver.Commands();
  const std::vector<Call> calls = m_notify->Calls();
  ASSERT_GE(commands.size(), 6u);
  const Command& open = commands[0];
  EXPECT_EQ(open.code, kCmdOpen);
  // The open command carries four 32-bit words, hence 16 bytes in, and one word back, hence 4
  // bytes out.
  EXPECT_EQ(open.input, (std::vector<uint32_t>{22500, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
  EXPECT_EQ(open.inSize, 16u);
  EXPECT_EQ(open.outSize, 4u);
  EXPECT_EQ(commands[1].code, kCmdStartCapture);
  EXPECT_EQ(commands[commands.size() - 2].code, kCmdStopCapture);
  EXPECT_EQ(commands.back().code, kCmdClose);
  size_t reads = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "command " << i);
    const Command& command = commands[i];
    EXPECT_TRUE(command.succeeded);
    // All commands share the thread of the open, and that thread is not the test's own: one worker
    // thread does all driver traffic.
    EXPECT_EQ(command.threadId, open.threadId) << "one thread talks to the driver";
    EXPECT_NE(command.threadId, GetCurrentThreadId());
    if (i == 0) continue;
    // Indices 2 through size-3 are reads: with 7 commands, i = 2, 3 and 4 are reads, 5 is stop and
    // 6 is close.
    if (i >= 2 && i + 2 < commands.size()) {
      EXPECT_EQ(command.code, kCmdReadPackets);
      // Every read asks with the same single word. The answer test below shows that a delivery
      // never exceeds 900 rows, whatever the driver claims.
      EXPECT_EQ(command.input, std::vector<uint32_t>{900});
      EXPECT_EQ(command.inSize, 4u);
      EXPECT_EQ(command.outSize, 20u) << "the packets go beyond the announced size";
      ++reads;
    } else {
      // Start, stop and close each send no input and expect one word back.
      EXPECT_EQ(command.inSize, 0u);
      EXPECT_EQ(command.outSize, 4u);
    }
  }
  // Equal counts mean a delivery for every read, the last one before stop included.
  EXPECT_EQ(calls.size(), reads) << "one delivery per read";
  for (const Call& call : calls) EXPECT_EQ(call.threadId, open.threadId) << "delivered directly on the worker";

  Sleep(250);  // more than a poll period
  // Both are compared with snapshots taken after Unadvise returned.
  EXPECT_EQ(m_notify->Count(), calls.size()) << "a delivery after Unadvise";
  EXPECT_EQ(m_driver.Commands().size(), commands.size()) << "a command after Unadvise";
}

// ---- What the driver answers ------------------------------------------------------------

TEST_F(Bt8x8SourceTest, DeliversWhatEachReadAnswersAndNothingBeyond900) {
  struct Case {
    const char* what;
    CBt8x8DriverDouble::Read read;
    // `rows` and `status` are what the notify receives for this read.
    short rows;       // delivered
    uint32_t status;  // delivered
  };
  // Builds a Read of `packets` rows from Packets(id, ...) with the given status; other fields keep
  // the double's defaults.
  auto read = [](int id, size_t packets, uint32_t status = 0) {
    CBt8x8DriverDouble::Read r;
    r.packets = Packets(id, packets);
    r.status = status;
    return r;
  };
  // Sets the count the driver reports apart from the packets it actually writes.
  auto claiming = [](CBt8x8DriverDouble::Read r, uint32_t claimed) {
    r.claimed = claimed;
    return r;
  };
  // Sets the result word and whether the call itself fails.
  auto failing = [](CBt8x8DriverDouble::Read r, uint32_t result, bool callFails) {
    r.result = result;
    r.callFails = callFails;
    return r;
  };
  // The extra word is given a fixed value; its case still delivers 1 row and ST_OK, so the word
  // reaches neither rows nor status.
  CBt8x8DriverDouble::Read withExtra = read(13, 1);
  withExtra.extra = 0xDEADBEEF;
  // Traced from the table: a failed read delivers 0 rows and ST_OK even after a status. A claim
  // above 900 (901, 5000, 0xFFFFFFFF) delivers 900 rows. Writing 4 but claiming 2 delivers 2, so
  // the claim, not the bytes written, sets the count under the cap.
  const Case cases[] = {
      {"five packets", read(1, 5), 5, ST_OK},
      {"no packets, result 0, a status", read(2, 0, ST_CHANNEL_CHANGE), 0, ST_CHANNEL_CHANGE},
      {"result 3 after a status: ST_OK", failing(read(3, 7, ST_CHANNEL_CHANGE), kResultFailed, false), 0, ST_OK},
      {"buffer overflow", read(4, 3, ST_BUFFER_OVERFLOW), 3, ST_BUFFER_OVERFLOW},
      {"a failing call after a status: ST_OK", failing(read(5, 2, ST_BUFFER_OVERFLOW), kResultOk, true), 0, ST_OK},
      {"all status bits pass through", read(6, 1, 7), 1, 7},
      {"900 packets", read(7, 900), 900, ST_OK},
      {"claims 901 of 900", claiming(read(8, 900), 901), 900, ST_OK},
      {"claims 5000", claiming(read(9, 900), 5000), 900, ST_OK},
      {"more packets than asked for", read(10, 1000), 900, ST_OK},
      {"claims 0xFFFFFFFF", claiming(read(11, 900), 0xFFFFFFFF), 900, ST_OK},
      {"claims fewer than written", claiming(read(12, 4), 2), 2, ST_OK},
      {"an extra word", withExtra, 1, ST_OK},
  };
  // Queued before CreateSource, so the worker meets them in order from its first read. A failing
  // read still yields one delivery, so calls[i] lines up with cases[i].
  for (const Case& c : cases) m_driver.QueueRead(c.read);
  CreateSource();
  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  // The two extra calls are idle reads after the queue runs dry; the loop at the end checks them.
  ASSERT_TRUE(m_notify->WaitForCalls(std::size(cases) + 2, kPatience));
  ASSERT_HR(m_source->Unadvise(), S_OK);

  const std::vector<Call> calls = m_notify->Calls();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Call& call = calls[i];
    EXPECT_EQ(call.rows, cases[i].rows);
    EXPECT_EQ(static_cast<uint32_t>(call.status), cases[i].status);
    // Even a delivery of 0 rows comes with the frame buffer.
    EXPECT_TRUE(call.framePresent) << "the frame buffer goes with every call";
    EXPECT_TRUE(call.bytes == FrameBytes(cases[i].read.packets, static_cast<size_t>(cases[i].rows)))
        << "the packets as the driver wrote them";
  }
  for (size_t i = std::size(cases); i < calls.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "idle read " << i);
    EXPECT_EQ(calls[i].rows, 0);
    EXPECT_EQ(calls[i].status, ST_OK);
  }
}

// ---- The Advise contract --------------------------------------------------------------

TEST_F(Bt8x8SourceTest, AdviseContract) {
  CreateSource();
  // Unadvise on a source never advised is S_OK. Advise with null sends no command, so the pointer
  // is checked before the driver is used.
  EXPECT_HR(m_source->Unadvise(), S_OK) << "never advised";
  EXPECT_HR(m_source->Advise(nullptr), E_POINTER);
  EXPECT_TRUE(m_driver.Commands().empty());

  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  // Two references: the fixture's and the one the source takes on Advise.
  EXPECT_EQ(m_notify->Refs(), 2u);
  ASSERT_TRUE(m_notify->WaitForCalls(2, kPatience));
  ComPtr<CRecordingNotify> second;
  second.Attach(new CRecordingNotify());
  // The refused interface gains no reference, as the next check shows.
  EXPECT_HR(m_source->Advise(second.Get()), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_EQ(second->Refs(), 1u);
  ASSERT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_notify->Refs(), 1u);
  // The snapshot shows, at the end, that the first interface gets nothing once a second worker
  // runs.
  const size_t firstCalls = m_notify->Count();

  // A new worker: a new open, start, and deliveries to the new interface.
  ASSERT_HR(m_source->Advise(second.Get()), S_OK);
  ASSERT_TRUE(second->WaitForCalls(2, kPatience));
  ASSERT_HR(m_source->Unadvise(), S_OK);
  const std::vector<Command> commands = m_driver.Commands();
  // Two of each command: the same source runs open through close again for each Advise. The open
  // command is sent at Advise, not at construction, since no command was seen before the first
  // Advise.
  EXPECT_EQ(CountOf(commands, kCmdOpen), 2u);
  EXPECT_EQ(CountOf(commands, kCmdStartCapture), 2u);
  EXPECT_EQ(CountOf(commands, kCmdStopCapture), 2u);
  EXPECT_EQ(CountOf(commands, kCmdClose), 2u);
  EXPECT_EQ(m_notify->Count(), firstCalls);
  EXPECT_EQ(second->Refs(), 1u);
}

TEST_F(Bt8x8SourceTest, ReleasingAnAdvisedSourceStopsAndClosesFirst) {
  CreateSource();
  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(1, kPatience));
  // Released without Unadvise, the last Release still ends with stop and then close. TearDown then
  // finds m_source null.
  EXPECT_EQ(m_source.Detach()->Release(), 0u);
  const std::vector<uint32_t> codes = Codes(m_driver.Commands());
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], kCmdStopCapture);
  EXPECT_EQ(codes.back(), kCmdClose);
}

TEST_F(Bt8x8SourceTest, UnadviseDuringAReadWaitsForItsDelivery) {
  CreateSource();
  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(1, kPatience));
  // Armed after the first delivery, so a later read is held. Once released, it answers with
  // `last`, queued behind it.
  m_driver.HoldNext(kCmdReadPackets);
  CBt8x8DriverDouble::Read last;
  last.packets = Packets(42, 4);
  m_driver.QueueRead(last);
  ASSERT_TRUE(m_driver.WaitUntilHeld(kPatience));

  CBackgroundCall unadvise([this] { EXPECT_HR(m_source->Unadvise(), S_OK); });
  Sleep(200);
  // Unadvise blocks until the held read returns and its four rows are delivered. That read is
  // third from last, so no read follows it.
  EXPECT_FALSE(unadvise.Done()) << "Unadvise returned while the worker was reading";
  m_driver.ReleaseHeld();
  unadvise.Join();

  const std::vector<Call> calls = m_notify->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rows, 4) << "the read in progress is delivered";
  EXPECT_TRUE(calls.back().bytes == FrameBytes(last.packets, 4));
  const std::vector<uint32_t> codes = Codes(m_driver.Commands());
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[codes.size() - 3], kCmdReadPackets);
  EXPECT_EQ(codes[codes.size() - 2], kCmdStopCapture);
  EXPECT_EQ(codes.back(), kCmdClose);
}

// ---- Aggregation ------------------------------------------------------------------------

using ttxtest::COuter;

TEST_F(Bt8x8SourceTest, AggregatedTheOuterObjectIsTheIdentity) {
  COuter outer;
  void* refused = reinterpret_cast<void*>(0x1234);
  // With an outer object, any interface but IID_IUnknown is refused, and the out pointer is set to
  // null; the non-null starting value shows it was written.
  EXPECT_HR(CBt8x8WorldStandardTeletext::CreateOverDriver(m_driver, &outer, IID_IWorldStandardTeletext,
                                                                 &refused),
            E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);

  const LONG locks = ttx::com::ModuleLockCount();
  // Asking for IID_IUnknown yields the inner unknown, kept in outer.inner; the object adds one
  // module lock.
  ASSERT_HR(CBt8x8WorldStandardTeletext::CreateOverDriver(m_driver, &outer, IID_IUnknown,
                                                          reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks + 1);
  IWorldStandardTeletext* source = nullptr;
  // The interface obtained through the inner delegates AddRef to the outer, whose count goes from
  // 1 to 2.
  ASSERT_HR(outer.inner->QueryInterface(IID_IWorldStandardTeletext, reinterpret_cast<void**>(&source)), S_OK);
  EXPECT_EQ(outer.Refs(), 2u) << "the interface counts on the outer object";
  IUnknown* identity = nullptr;
  ASSERT_HR(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  void* other = reinterpret_cast<void*>(0x1234);
  // The inner refuses the notify interface and clears the out pointer.
  EXPECT_HR(outer.inner->QueryInterface(IID_IWorldStandardTeletextNotify, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  source->Release();
  EXPECT_EQ(outer.Refs(), 1u);
  // The inner's own count reaches 0 once the interface is released through the outer, and the
  // module lock count returns.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks);
}

TEST_F(Bt8x8SourceTest, StandAloneOneIdentity) {
  CreateSource();
  ComPtr<IUnknown> first, again;
  ASSERT_HR(m_source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(first.Receive())), S_OK);
  ComPtr<IWorldStandardTeletext> source;
  ASSERT_HR(first->QueryInterface(IID_IWorldStandardTeletext, reinterpret_cast<void**>(source.Receive())), S_OK);
  // QueryInterface from IUnknown gives back the same interface pointer the source was created
  // with.
  EXPECT_EQ(source.Get(), m_source.Get());
  ASSERT_HR(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(again.Receive())), S_OK);
  EXPECT_EQ(again.Get(), first.Get());
}

// ---- The apartment of the advising thread ---------------------------------------------------

enum class Apartment { Single, Multi, None };

HRESULT ApartmentOf(APTTYPE& type) {
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  // Seeded before the call; when the call fails, the caller compares only the HRESULTs.
  type = APTTYPE_CURRENT;
  return CoGetApartmentType(&type, &qualifier);
}

struct ApartmentRun {
  DWORD threadId = 0;
  // The E_UNEXPECTED defaults make a thread that never reached Advise or Unadvise fail the S_OK
  // checks.
  HRESULT advise = E_UNEXPECTED;
  HRESULT unadvise = E_UNEXPECTED;
  bool apartmentKept = false;  // Advise left the thread's apartment as it was
  std::vector<Call> calls;
  ULONG refsAfter = 0;
};

// On a thread of its own in `apartment`: advises `source`, waits for three
// deliveries (pumping messages in a single-threaded apartment, as such a
// thread must), unadvises.
ApartmentRun AdviseFrom(Apartment apartment, IWorldStandardTeletext* source) {
  ApartmentRun run;
  // The lambda captures by reference, which is safe because the thread is joined before `run` is
  // returned.
  std::thread thread([&] {
    run.threadId = GetCurrentThreadId();
    if (apartment == Apartment::Single) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (apartment == Apartment::Multi) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    APTTYPE before, after;
    const HRESULT hrBefore = ApartmentOf(before);
    ComPtr<CRecordingNotify> notify;
    notify.Attach(new CRecordingNotify());
    run.advise = source->Advise(notify.Get());
    const HRESULT hrAfter = ApartmentOf(after);
    // Kept means the same HRESULT both times and, when the call succeeded, the same apartment
    // type.
    run.apartmentKept = hrBefore == hrAfter && (FAILED(hrBefore) || before == after);
    const DWORD start = GetTickCount();
    // The loop stops at three deliveries, after kPatience ms, or at once if Advise failed. The
    // unsigned tick difference stays correct across a wrap of GetTickCount.
    while (SUCCEEDED(run.advise) && notify->Count() < 3 && GetTickCount() - start < kPatience) {
      // Waits up to 20 ms for input, then dispatches every queued message. It runs in all three
      // apartments, not only the single-threaded one.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    run.unadvise = source->Unadvise();
    run.calls = notify->Calls();
    // Read after Unadvise and before this thread's own Release, so 1 means only `notify` still
    // holds it.
    run.refsAfter = notify->Refs();
    notify.Release();
    // Only the two cases that called CoInitializeEx uninitialize.
    if (apartment != Apartment::None) CoUninitialize();
  });
  thread.join();
  return run;
}

class Bt8x8ApartmentTest : public Bt8x8SourceTest {
 protected:
  // A delivery into a single-threaded apartment needs the proxy/stub of
  // IWorldStandardTeletextNotify: SourceProxyStub.dll is registered in the
  // run's prefix unless one is there already (then it is left alone).
  static void SetUpTestSuite() {
    // COM is initialized only for this lookup. Registration happens only when no proxy/stub is
    // found, and s_registered records that, so teardown removes only what this suite added.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CLSID registered;
    if (FAILED(CoGetPSClsid(IID_IWorldStandardTeletextNotify, &registered))) {
      s_registration = ttxtest::RegisterDll(ProxyStubPath(), true);
      // The HRESULT is kept so each test can assert it before relying on the proxy.
      s_registered = SUCCEEDED(s_registration);
    }
    CoUninitialize();
  }
  static void TearDownTestSuite() {
    if (s_registered) {
      EXPECT_HR(ttxtest::RegisterDll(ProxyStubPath(), false), S_OK);
    }
    s_registered = false;
  }
  static std::wstring ProxyStubPath() { return ttxtest::WindowsPath(TTX_SOURCE_PROXYSTUB_PATH); }

  // Starts at S_OK, so when a proxy/stub was already registered the tests go ahead.
  static inline HRESULT s_registration = S_OK;
  static inline bool s_registered = false;
};

TEST_F(Bt8x8ApartmentTest, DeliversThroughAProxyOnlyToASingleThreadedApartment) {
  ASSERT_HR(s_registration, S_OK) << "SourceProxyStub.dll could not be registered";
  const struct {
    const char* what;
    Apartment apartment;
    // A single-threaded apartment gets calls on its own thread through the proxy; the other two
    // get them on the worker.
    bool onAdvisingThread;  // else on the worker, directly
  } cases[] = {
      {"single-threaded apartment", Apartment::Single, true},
      {"multithreaded apartment", Apartment::Multi, false},
      {"no COM", Apartment::None, false},
  };
  CreateSource();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same source is advised from three threads in turn. The count taken beforehand lets
    // ASSERT_GT confirm this run sent commands.
    const size_t before = m_driver.Commands().size();
    const ApartmentRun run = AdviseFrom(c.apartment, m_source.Get());
    EXPECT_HR(run.advise, S_OK);
    EXPECT_HR(run.unadvise, S_OK);
    EXPECT_TRUE(run.apartmentKept) << "Advise changed the caller's apartment";
    ASSERT_GE(run.calls.size(), 3u);
    const std::vector<Command> commands = m_driver.Commands();
    ASSERT_GT(commands.size(), before);
    // Close is sent by the worker, as the command sequence test shows, so its thread id names this
    // run's worker.
    const DWORD worker = commands.back().threadId;
    for (const Call& call : run.calls) {
      EXPECT_EQ(call.threadId, c.onAdvisingThread ? run.threadId : worker);
      // The negative check ensures the two ids differ, so a worker that was also the advising
      // thread could not pass.
      EXPECT_NE(call.threadId, c.onAdvisingThread ? worker : run.threadId);
    }
    EXPECT_EQ(run.refsAfter, 1u) << "the source or its proxy kept a reference";
    EXPECT_EQ(commands.back().code, kCmdClose);
  }
}

// The worker ends at the open command before it takes the interface out of
// its stream: Unadvise releases the stream and what its marshalled data holds.
TEST_F(Bt8x8ApartmentTest, AStreamTheWorkerNeverTookIsReleasedByUnadvise) {
  ASSERT_HR(s_registration, S_OK) << "SourceProxyStub.dll could not be registered";
  // Open answers kResultFailed, which stops the worker, as in the open-command test above.
  m_driver.SetOpenAnswer(kResultFailed);
  CreateSource();
  const ApartmentRun run = AdviseFrom(Apartment::Single, m_source.Get());
  EXPECT_HR(run.advise, E_FAIL);
  EXPECT_HR(run.unadvise, S_OK);
  EXPECT_TRUE(run.calls.empty());
  EXPECT_EQ(run.refsAfter, 1u) << "the marshalled stream kept a reference";
  // Only the open command reached the driver: no start, stop or close followed it.
  EXPECT_EQ(Codes(m_driver.Commands()), std::vector<uint32_t>{kCmdOpen});
}

}  // namespace

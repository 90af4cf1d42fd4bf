// Commit-to-callback latency of page notifications across processes, as a
// client of the server sees it: COM starts lumiproxy as the surrogate host
// of the server, this program hands the host a packet source of its own with
// StartCache, and times each commit of page 100 from the frame it sends to
// the PageChanged call that comes back.
//
// Two figures per commit, from QueryPerformanceCounter:
//   - from just before TeletextData to the PageChanged arrival: an upper
//     bound of the latency from commit to callback, since it includes the
//     frame's way to the host;
//   - from TeletextData's return to the arrival: a lower bound, since the
//     commit happened before the call returned.  The host posts the commit
//     to its notification thread before it answers the call, so the callback
//     may arrive first; the figure is then negative and reported as is.
//
// The tuner is lumiproxy's stand-alone tuner class (one station, 0), created
// in this process like the source, so that the host calls both across
// processes.
//
// A Windows program, run by scripts/bench-win in a fresh Wine prefix.  It
// registers lumiserver.dll, lumiproxy.exe and SourceProxyStub.dll for the run
// and unregisters them at the end, and puts the lumiview key's "Dump File"
// aside meanwhile, so that the host plays nothing of its own (its capture
// graph finds no device and stays off).  SourceProxyStub.dll marshals the
// source and tuner interfaces, which no deliverable needs across processes
// (the host's own sources and tuners live in its process).  Wine's RPC and
// message queues sit under these figures: they compare runs on one machine,
// not Windows.
//
// Implementation notes:
//   - The source keeps the worker pattern of the polled sources: the host's
//     Advise starts the worker, which sends one commit at a time and waits
//     for its PageChanged before it sends the next; the host's Unadvise (from
//     StopCache) joins it.
//   - Every commit makes exactly one PageChanged call to the one sink, so
//     the n-th call belongs to the n-th commit.  A missing call (time-out) or
//     an extra one ends the run as a failure rather than pairing calls with
//     the wrong commits.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "ExternalTuner.h"
#include "GuardedBlock.h"
#include "HostProcess.h"
#include "PageUpdateFrame.h"
#include "SingleInterfaceObject.h"
#include "TvTuner.h"
#include "WorkerSource.h"
#include "lumiserver.h"
#include "lumivbi.h"

namespace {

constexpr int kWarmUpCommits = 50;  // first host calls, stubs and the page's cache entry
constexpr int kMeasuredCommits = 2000;
// Loose enough for a loaded 2-core machine: a commit normally calls back
// within milliseconds.
constexpr DWORD kCallbackTimeoutMs = 10000;
constexpr DWORD kRunTimeoutMs = 600000;
// The host ends a few seconds after its last client (idle period, then one
// second's pause).
constexpr DWORD kHostEndTimeoutMs = 30000;
constexpr DWORD kNoConnection = 0xFFFFFFFF;
constexpr char kUnit[] = "PageLatency";

std::wstring SourceProxyStubPath() { return ttxtest::WindowsPath(TTX_SOURCE_PROXYSTUB_PATH); }

// Prints why a step failed; false, for `return Failed(...)`.
bool Failed(const char* step, HRESULT hr) {
  std::fprintf(stderr, "PageLatency: %s failed: hr 0x%08lX\n", step, static_cast<unsigned long>(hr));
  return false;
}

bool Failed(const std::string& why) {
  std::fprintf(stderr, "PageLatency: %s\n", why.c_str());
  return false;
}

std::string Format(const char* format, long a, long b = 0, long c = 0) {
  char text[200];
  std::snprintf(text, sizeof(text), format, a, b, c);
  return text;
}

// lumiproxy's exit code is the HRESULT of its registration; RunProgram
// gives -1 for a program that did not start or end.
std::string ExitText(const char* command, int exitCode) {
  if (exitCode == -1) return std::string(command) + " did not start or did not end";
  return std::string(command) + Format(" failed: exit code 0x%08lX", exitCode);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// ---- The page sink -----------------------------------------------------------

// Notes when each PageChanged arrives.  Free-threaded: the host's calls come
// in on RPC threads of this process.
class CArrivalSink final : public CSingleInterfaceObject<IPageAdvise> {
 public:
  static HRESULT Create(CArrivalSink** ppSink) noexcept {
    const HANDLE called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!called) return HRESULT_FROM_WIN32(GetLastError());
    *ppSink = new (std::nothrow) CArrivalSink(called);
    if (*ppSink) return S_OK;
    CloseHandle(called);
    return E_OUTOFMEMORY;
  }

  STDMETHODIMP PageChanged(BYTE) noexcept override {
    // The time first: a waiter that sees the new count reads it next.
    m_arrival = Now();
    ++m_calls;
    SetEvent(m_called);
    return S_OK;
  }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return S_OK; }
  STDMETHODIMP SubPageChanged() noexcept override { return S_OK; }

  long Calls() const { return m_calls; }
  LONGLONG LastArrival() const { return m_arrival; }
  // Auto-reset, set at every PageChanged.
  HANDLE CalledEvent() const { return m_called; }

 private:
  explicit CArrivalSink(HANDLE called) : m_called(called) {}
  ~CArrivalSink() override { CloseHandle(m_called); }

  std::atomic<long> m_calls{0};
  std::atomic<LONGLONG> m_arrival{0};  // performance counter at the latest call
  HANDLE m_called;
};

// ---- The packet source ---------------------------------------------------------

// Performance-counter readings of one commit.
struct CommitTimes {
  LONGLONG before;    // just before TeletextData
  LONGLONG returned;  // just after it returned
  LONGLONG arrived;   // when its PageChanged arrived
};

// The program's packet source: the host advises it from StartCache, and its
// worker then sends `commits` page updates, one at a time.
class CCommitSource final : public CWorkerSource, public CSingleInterfaceObject<IWorldStandardTeletext> {
 public:
  static HRESULT Create(CArrivalSink* sink, int commits, CCommitSource** ppSource) noexcept {
    auto* source = new (std::nothrow) CCommitSource(sink);
    if (!source) return E_OUTOFMEMORY;
    HRESULT hr = source->EventsReady() && source->m_finished ? S_OK : E_FAIL;
    try {
      // The frames exist before the run, so that building them is not timed.
      for (int i = 0; SUCCEEDED(hr) && i < commits; ++i) source->m_frames.push_back(PageUpdateFrame(i));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *ppSource = source;
    return S_OK;
  }

  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override {
    CGuardedBlock block(kUnit);
    return block.Run([&] {
      if (Notify() != nullptr) QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
      QOR_STEP_PTR(block, pNotify);
      m_times.clear();
      m_failure.clear();
      ResetEvent(m_finished);
      HoldNotify(pNotify);
      StartWorker(block);
      m_advised = true;
    });
  }

  STDMETHODIMP Unadvise() noexcept override {
    StopWorker();
    ReleaseNotify();
    return S_OK;
  }

  // True once the host has advised the source.
  bool Advised() const { return m_advised; }
  // Set when the worker has sent every commit or given up.
  HANDLE FinishedEvent() const { return m_finished; }
  // Once FinishedEvent is set: the commits timed, and why the run stopped
  // early ("" when it did not).
  const std::vector<CommitTimes>& Times() const { return m_times; }
  const std::string& Failure() const { return m_failure; }

 private:
  explicit CCommitSource(CArrivalSink* sink) : m_sink(sink), m_finished(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CCommitSource() override {
    Unadvise();
    if (m_finished) CloseHandle(m_finished);
  }

  HRESULT WorkerBody() noexcept override {
    SignalStarted();
    try {
      m_times.reserve(m_frames.size());
      m_failure = SendCommits(*Notify());
    } catch (const std::bad_alloc&) {
      m_failure = "out of memory";
    }
    SetEvent(m_finished);
    return S_OK;
  }

  std::string SendCommits(IWorldStandardTeletextNotify& notify) {
    const long callsBefore = m_sink->Calls();
    for (size_t i = 0; i < m_frames.size(); ++i) {
      const long commit = static_cast<long>(i);
      auto* frame = reinterpret_cast<BYTE(*)[42]>(m_frames[i].data());
      const LONGLONG before = Now();
      const HRESULT hr = notify.TeletextData(kPageUpdateRows, frame, ST_OK);
      const LONGLONG returned = Now();
      if (FAILED(hr)) return Format("commit %ld: TeletextData failed: hr 0x%08lX", commit, hr);
      const long expected = callsBefore + commit + 1;
      if (!WaitForCall(expected)) {
        return Format("commit %ld: no PageChanged within %ld ms (or the source was unadvised)", commit,
                      static_cast<long>(kCallbackTimeoutMs));
      }
      const LONGLONG arrived = m_sink->LastArrival();
      const long calls = m_sink->Calls();
      if (calls != expected) {
        return Format("commit %ld: %ld PageChanged calls so far, expected %ld", commit, calls - callsBefore,
                      expected - callsBefore);
      }
      m_times.push_back({before, returned, arrived});
    }
    return {};
  }

  // Waits until the sink has had `calls` calls; false on the time-out or
  // when Unadvise stops the worker.
  bool WaitForCall(long calls) {
    const ULONGLONG deadline = GetTickCount64() + kCallbackTimeoutMs;
    while (m_sink->Calls() < calls) {
      if (WaitForStop(0)) return false;
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      // The sink's event ends the wait at once; the slice only bounds how
      // late a stop is seen.
      WaitForSingleObject(m_sink->CalledEvent(), static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 100)));
    }
    return true;
  }

  std::atomic<bool> m_advised{false};
  ComPtr<CArrivalSink> m_sink;
  HANDLE m_finished;  // manual-reset; set by the worker when it is done
  std::vector<std::vector<BYTE>> m_frames;
  // Written by the worker, read after m_finished.
  std::vector<CommitTimes> m_times;
  std::string m_failure;
};

// ---- Registration ----------------------------------------------------------------

// The components of the run, registered in the current prefix for its
// duration, and the "Dump File" setting put aside so that the host plays
// nothing of its own.
class CRegistrations {
 public:
  // Stops at the first failure; Unregister undoes what was done.
  bool Register() {
    if (!ProxyStubSlotsFree()) return false;
    HRESULT hr = ttxtest::RegisterDll(ttxtest::LumiServerPath(), true);
    if (FAILED(hr)) return Failed("DllRegisterServer of lumiserver.dll", hr);
    m_server = true;
    hr = ttxtest::RegisterDll(SourceProxyStubPath(), true);
    if (FAILED(hr)) return Failed("DllRegisterServer of SourceProxyStub.dll", hr);
    m_proxyStub = true;
    const int exitCode = ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer");
    m_host = true;  // a partial registration is undone as well
    if (exitCode != 0) return Failed(ExitText("lumiproxy.exe /RegServer", exitCode));
    m_dumpFile = ttxtest::SaveSetting(L"Dump File");
    if (!m_dumpFile)
      return Failed("the lumiview key's \"Dump File\" cannot be read; it is left as it is and the run stops");
    ttxtest::DeleteSetting(L"Dump File");
    return true;
  }

  // Every step runs; false when any failed.
  bool Unregister() {
    bool ok = true;
    if (m_dumpFile) ttxtest::RestoreSetting(*m_dumpFile);
    if (m_host) {
      const int exitCode = ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /UnregServer");
      if (exitCode != 0) ok = Failed(ExitText("lumiproxy.exe /UnregServer", exitCode));
    }
    if (m_proxyStub) {
      const HRESULT hr = ttxtest::RegisterDll(SourceProxyStubPath(), false);
      if (FAILED(hr)) ok = Failed("DllUnregisterServer of SourceProxyStub.dll", hr);
    }
    if (m_server) {
      const HRESULT hr = ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
      if (FAILED(hr)) ok = Failed("DllUnregisterServer of lumiserver.dll", hr);
    }
    return ok;
  }

 private:
  // Registering SourceProxyStub.dll over another module's proxy/stub of the
  // same interfaces (lumivbi.ax's) and removing it afterwards would break
  // that module: refuse instead.
  static bool ProxyStubSlotsFree() {
    const struct {
      const IID* iid;
      const char* name;
    } interfaces[] = {{&IID_IWorldStandardTeletext, "IWorldStandardTeletext"},
                      {&IID_IWorldStandardTeletextNotify, "IWorldStandardTeletextNotify"},
                      {&IID_ITvTuner, "ITvTuner"},
                      {&IID_ITvTunerNotify, "ITvTunerNotify"}};
    for (const auto& entry : interfaces) {
      CLSID registered;
      if (SUCCEEDED(CoGetPSClsid(*entry.iid, &registered))) {
        return Failed(std::string("this prefix already has a proxy/stub for ") + entry.name +
                      "; run in a fresh prefix (scripts/bench-win makes one)");
      }
    }
    return true;
  }

  bool m_server = false;
  bool m_proxyStub = false;
  bool m_host = false;
  std::optional<ttxtest::SavedSetting> m_dumpFile;
};

// ---- One run against the host -------------------------------------------------------

class CHostRun {
 public:
  // The server out of process (COM starts the host), the page sink, and
  // the program's source and tuner handed to the host; the source's worker
  // runs the commits from there on.
  bool Start() {
    if (!ttxtest::ProcessesNamed(L"lumiproxy.exe").empty()) {
      return Failed("a lumiproxy.exe already runs in this prefix; the measurement needs a host of its own");
    }
    HRESULT hr = m_server.CreateInstance(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER);
    if (FAILED(hr)) return Failed("CoCreateInstance(CLSID_lumiserver, CLSCTX_LOCAL_SERVER)", hr);
    const std::vector<DWORD> hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe");
    if (hosts.size() != 1) {
      return Failed(
          Format("expected one lumiproxy.exe serving the server, found %ld", static_cast<long>(hosts.size())));
    }
    m_hostId = hosts[0];

    hr = CArrivalSink::Create(m_sink.Receive());
    if (FAILED(hr)) return Failed("creating the page sink", hr);
    hr = m_server->AdvisePage(0, 1, 0x00, 0, &m_cookie, m_sink);
    if (FAILED(hr)) return Failed("AdvisePage(station 0, page 100)", hr);

    hr = CCommitSource::Create(m_sink, kWarmUpCommits + kMeasuredCommits, m_source.Receive());
    if (FAILED(hr)) return Failed("creating the packet source", hr);
    hr = CExternalTuner::Create(m_tuner.Receive());
    if (FAILED(hr)) return Failed("creating the tuner", hr);
    hr = m_server->StartCache(m_source.Get(), m_tuner);
    if (FAILED(hr)) return Failed("StartCache", hr);
    m_caching = true;
    // The host's engine ignores its source's Advise result: check here.
    if (!m_source->Advised()) return Failed("StartCache returned, but the host did not advise the packet source");
    return true;
  }

  // Waits for the worker; the commits' times, or false.
  bool Finish(std::vector<CommitTimes>* times) {
    if (WaitForSingleObject(m_source->FinishedEvent(), kRunTimeoutMs) != WAIT_OBJECT_0) {
      // A host that hangs would hang every call to it as well.
      Failed(Format("the commits did not finish within %ld s; ending the host", kRunTimeoutMs / 1000));
      ttxtest::EndProcess(m_hostId);
      return false;
    }
    if (!m_source->Failure().empty()) return Failed(m_source->Failure());
    *times = m_source->Times();
    return true;
  }

  // StopCache, UnAdvisePage, every reference released, and the host's end.
  // Every step runs that has something to undo; false when any failed.
  bool Stop() {
    bool ok = true;
    if (m_caching) {
      const HRESULT hr = m_server->StopCache();
      if (FAILED(hr)) ok = Failed("StopCache", hr);
    }
    if (m_cookie != kNoConnection) {
      const HRESULT hr = m_server->UnAdvisePage(&m_cookie);
      if (FAILED(hr)) ok = Failed("UnAdvisePage", hr);
    }
    m_server.Release();
    m_tuner.Release();
    m_source.Release();
    m_sink.Release();
    if (m_hostId != 0 && !ttxtest::WaitForProcessEnd(m_hostId, kHostEndTimeoutMs)) {
      ok = Failed(
          Format("lumiproxy.exe did not end within %ld s of its last client; ending it", kHostEndTimeoutMs / 1000));
      ttxtest::EndProcess(m_hostId);  // started for this run by COM
    }
    return ok;
  }

 private:
  ComPtr<ITeletextServer> m_server;
  ComPtr<CArrivalSink> m_sink;
  ComPtr<CCommitSource> m_source;
  ComPtr<ITvTuner> m_tuner;
  DWORD m_cookie = kNoConnection;
  DWORD m_hostId = 0;
  bool m_caching = false;
};

// ---- Figures ---------------------------------------------------------------------------

struct Summary {
  double median, p90, p99, max;
};

// Nearest-rank percentiles of a non-empty set.
Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto rank = [&](double percent) {
    const size_t index = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::max<size_t>(index, 1) - 1];
  };
  return {rank(50), rank(90), rank(99), values.back()};
}

void Report(const std::vector<CommitTimes>& times) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const auto micros = [&](LONGLONG ticks) {
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
  };
  std::vector<double> fromCall;
  std::vector<double> fromReturn;
  for (size_t i = kWarmUpCommits; i < times.size(); ++i) {
    fromCall.push_back(micros(times[i].arrived - times[i].before));
    fromReturn.push_back(micros(times[i].arrived - times[i].returned));
  }
  std::printf("%zu commits of page 100 through lumiproxy.exe (after %d warm-up), microseconds:\n", fromCall.size(),
              kWarmUpCommits);
  std::printf("  %-38s %9s %9s %9s %9s\n", "", "median", "p90", "p99", "max");
  for (const auto& [label, values] : {std::pair{"before TeletextData -> PageChanged", &fromCall},
                                      std::pair{"TeletextData returned -> PageChanged", &fromReturn}}) {
    const Summary s = Summarise(*values);
    std::printf("  %-38s %9.1f %9.1f %9.1f %9.1f\n", label, s.median, s.p90, s.p99, s.max);
  }
}

}  // namespace

int main() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com)) {
    Failed("CoInitializeEx(COINIT_MULTITHREADED)", com);
    return 1;
  }
  bool ok = false;
  std::vector<CommitTimes> times;
  {
    CRegistrations registrations;
    if (registrations.Register()) {
      CHostRun run;
      ok = run.Start() && run.Finish(&times);
      ok = run.Stop() && ok;
    }
    ok = registrations.Unregister() && ok;
  }
  CoUninitialize();
  if (!ok) return 1;
  Report(times);
  return 0;
}

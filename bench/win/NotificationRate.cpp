// Callbacks per second through the server's notification thread, in
// process: a page is committed over and over while sinks are advised on it,
// and every commit makes one PageChanged call per sink.  The figure is the
// rate at which those calls are made, from the first frame delivered to the
// last call received.  A Windows program (the notification thread runs on
// Win32 thread messages), run by hand or by scripts/bench-win under Wine.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "ComPtr.h"
#include "PageUpdateFrame.h"
#include "TeletextServer.h"

namespace {

// Every sink counts into one total and sets `done` when it reaches `expected`.
struct CallCount {
  std::atomic<long> calls{0};
  long expected = 0;
  HANDLE done = nullptr;
};

class CCountingSink final : public IPageAdvise {
 public:
  explicit CCountingSink(CallCount& count) : m_count(count) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPageAdvise) return E_NOINTERFACE;
    *ppv = static_cast<IPageAdvise*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return --m_refs; }  // owned by the run
  STDMETHODIMP PageChanged(BYTE) noexcept override {
    if (++m_count.calls == m_count.expected) SetEvent(m_count.done);
    return S_OK;
  }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return S_OK; }
  STDMETHODIMP SubPageChanged() noexcept override { return S_OK; }

 private:
  std::atomic<ULONG> m_refs{1};
  CallCount& m_count;
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Returns false when the calls did not all arrive within a minute.
bool Measure(ITeletextServer& server, CTeletext& engine, int sinkCount, int commits) {
  CallCount count;
  count.expected = static_cast<long>(sinkCount) * commits;
  count.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::unique_ptr<CCountingSink>> sinks;
  std::vector<DWORD> cookies(sinkCount);
  for (int i = 0; i < sinkCount; ++i) {
    sinks.push_back(std::make_unique<CCountingSink>(count));
    server.AdvisePage(0, 1, 0x00, 0, &cookies[i], sinks.back().get());
  }

  std::vector<std::vector<BYTE>> frames;
  for (int i = 0; i < commits; ++i) frames.push_back(PageUpdateFrame(i));
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (std::vector<BYTE>& frame : frames)
    engine.TeletextData(kPageUpdateRows, reinterpret_cast<BYTE(*)[42]>(frame.data()), ST_OK);
  WaitForSingleObject(count.done, 60000);
  QueryPerformanceCounter(&end);
  CloseHandle(count.done);

  for (DWORD& cookie : cookies) server.UnAdvisePage(&cookie);
  const double seconds = Seconds(start, end);
  std::printf("%4d sinks x %5d commits: %8ld calls in %7.3f s = %10.0f callbacks/s\n", sinkCount, commits,
              count.calls.load(), seconds, static_cast<double>(count.calls.load()) / seconds);
  return count.calls.load() == count.expected;
}

}  // namespace

int main() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  bool complete = true;
  {
    ComPtr<ITeletextServer> server;
    ComPtr<CTeletext> engine;
    if (FAILED(CTeletextServer::Create(server.Receive())) || FAILED(CTeletext::Acquire(engine.Receive()))) return 1;
    engine->Engine().SetCurrentStation(0);
    Measure(*server, *engine, 1, 200);  // warm-up: thread, queue, cache page
    for (const int sinks : {1, 8, 64}) complete &= Measure(*server, *engine, sinks, 20000 / sinks + 500);
  }
  CoUninitialize();
  if (!complete) std::fprintf(stderr, "NotificationRate: not every callback arrived\n");
  return complete ? 0 : 1;
}

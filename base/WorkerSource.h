// CWorkerSource: the worker thread shared by the packet sources that poll
// (the dump-file player, the OEM library source, the Bt8x8 source).
//
// A source derives from it and supplies the hook WorkerBody, its own
// resources and its Advise/Unadvise around the pieces here:
//
//   Advise:   refuse with E_FAIL unless EventsReady(); refuse with
//             VFW_E_ADVISE_ALREADY_SET while Notify() is set; prepare the
//             source's own resources; HoldNotify(pNotify); StartWorker(block),
//             which resets both events, creates the worker and waits without
//             time limit for the first of {started event, worker thread}; turn
//             that into the source's result.  A source that writes no
//             diagnostic log (the Bt8x8 source) calls StartWorker() instead.
//   Worker:   StartProc joins the multithreaded apartment, runs WorkerBody and
//             leaves the apartment; the body prepares what it needs, calls
//             SignalStarted once it is ready to deliver, then loops: fetch,
//             TeletextData, WaitForStop(period) until that reports the stop.
//   Unadvise: StopWorker() (set the stop event, join, close the handle), then
//             release the source's resources and ReleaseNotify().
//
// No lock is shared between Advise/Unadvise and the worker: events are reset
// before the worker starts and the worker is joined before anything it uses
// is released.  Advise and Unadvise of one source MUST NOT run concurrently.
// A derived destructor MUST stop the worker (run its Unadvise) before this
// base is destroyed, since the worker runs the derived object's WorkerBody.
#pragma once

#include <windows.h>
#include <vfwmsgs.h>

#include <optional>
#include <source_location>

#include "ComPtr.h"
#include "GuardedBlock.h"
#include "lumivbi.h"

static_assert(VFW_E_ADVISE_ALREADY_SET == static_cast<HRESULT>(0x80040236L));

class CWorkerSource {
 public:
  CWorkerSource(const CWorkerSource&) = delete;
  CWorkerSource& operator=(const CWorkerSource&) = delete;

  // The log labels of the two start-up steps.
  static constexpr char kCreateThreadStep[] = "m_hThread = ::CreateThread( NULL, 0, StartProc, this, 0, &m_ThreadID )";
  static constexpr char kWaitStep[] = "WaitForMultipleObjects( 2, hCreate, false, INFINITE )";

 protected:
  // Creates the stop event, then the started event: manual-reset, not
  // signalled.  A missing event shows in EventsReady().
  CWorkerSource() noexcept;
  virtual ~CWorkerSource();

  bool EventsReady() const noexcept { return m_hStop != nullptr && m_hStarted != nullptr; }

  // The notify interface held for the worker (one counted reference), or null.
  IWorldStandardTeletextNotify* Notify() const noexcept { return m_pNotify.Get(); }
  void HoldNotify(IWorldStandardTeletextNotify* pNotify) noexcept { m_pNotify = pNotify; }
  void ReleaseNotify() noexcept { m_pNotify.Release(); }

  enum class WorkerStart {
    Started,      // the worker set the started event
    WorkerEnded,  // the worker ended before it did
  };
  // Resets both events, creates the worker and waits for the first of
  // {started event, worker thread}.  Both steps are guarded steps of `block`,
  // labelled kCreateThreadStep and kWaitStep and logged at the caller's line.
  // A failed thread creation raises the last error as an HRESULT (E_FAIL when
  // there is none); a failed wait raises likewise.  The notify interface MUST
  // be held before the call.
  WorkerStart StartWorker(CGuardedBlock& block, std::source_location where = std::source_location::current());
  // The same without logging: nothing when the thread cannot be created or
  // the wait fails (a thread created before a failed wait stays in
  // m_hThread for StopWorker).
  std::optional<WorkerStart> StartWorker() noexcept;

  // How StopWorker waits for the worker to end.
  enum class JoinWait {
    Block,      // a plain wait
    PumpInSta,  // from a single-threaded apartment, a COM modal wait
                // (CoWaitForMultipleHandles) that dispatches the calls coming
                // into that apartment, so that a worker calling it through a
                // proxy (a delivery, the proxy's final release) can finish;
                // elsewhere a plain wait
  };
  // If a worker exists: sets the stop event, waits for the worker without
  // time limit, closes and forgets its handle.  Does nothing otherwise.
  void StopWorker(JoinWait wait = JoinWait::Block) noexcept;

  // On the worker: tells the waiting Advise that the worker is ready.
  void SignalStarted() noexcept;
  // On the worker: waits up to `milliseconds` for the stop event; true when
  // it is signalled (the worker then ends), false on a time-out or a failed
  // wait.
  bool WaitForStop(DWORD milliseconds) noexcept;

  // The source's worker, run on the worker thread inside the multithreaded
  // apartment; its result becomes the thread's exit code, which nobody reads.
  virtual HRESULT WorkerBody() noexcept = 0;

  HANDLE m_hThread = nullptr;
  DWORD m_ThreadID = 0;

 private:
  static DWORD WINAPI StartProc(LPVOID parameter);

  // Resets both events and creates the worker; false when the thread cannot
  // be created (the last error says why).
  bool CreateWorker() noexcept;
  // Waits without time limit for the first of {started event, worker
  // thread}; nothing when the wait fails (the last error says why).
  std::optional<WorkerStart> WaitForStartOrEnd() noexcept;

  HANDLE m_hStop = nullptr;     // set by StopWorker
  HANDLE m_hStarted = nullptr;  // set by the worker once it runs
  ComPtr<IWorldStandardTeletextNotify> m_pNotify;
};

// The worker thread of the polled packet sources (see WorkerSource.h).
#include "WorkerSource.h"

namespace {

// Both the main and an ordinary single-threaded apartment count; a thread whose apartment cannot
// be queried counts as outside one, so StopWorker falls back to a plain wait.
bool InSingleThreadedApartment() noexcept {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;  // no COM on this thread
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

}  // namespace

// Manual-reset events stay signalled until CreateWorker resets them; a failed CreateEventW leaves
// a null handle, which EventsReady reports.
CWorkerSource::CWorkerSource() noexcept
    : m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_hStarted(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CWorkerSource::~CWorkerSource() {
  // The derived destructor has joined the worker; this is only a safety net
  // for the handle, the worker itself is gone.
  StopWorker();
  if (m_hStarted) CloseHandle(m_hStarted);
  if (m_hStop) CloseHandle(m_hStop);
}

CWorkerSource::WorkerStart CWorkerSource::StartWorker(CGuardedBlock& block, std::source_location where) {
  const int line = static_cast<int>(where.line());
  block.Enter(line, kCreateThreadStep);
  if (!CreateWorker()) {
    // Raises only when the last error converts to a negative HRESULT; with last error 0 control
    // falls through to the plain E_FAIL.
    ThrowLastErrorIfAny();
    ThrowComError(E_FAIL);  // failed without saying why
  }

  block.Enter(line, kWaitStep);
  // Both Started and WorkerEnded are returned as values; only a failed wait raises.
  if (const std::optional<WorkerStart> start = WaitForStartOrEnd()) return *start;
  ThrowLastErrorIfAny();
  ThrowComError(E_FAIL);
}

std::optional<CWorkerSource::WorkerStart> CWorkerSource::StartWorker() noexcept {
  if (!CreateWorker()) return std::nullopt;
  return WaitForStartOrEnd();
}

bool CWorkerSource::CreateWorker() noexcept {
  // A stop event left set by the previous StopWorker would end the new worker at its first
  // WaitForStop, and a stale started event would report Started before the new worker is ready.
  ResetEvent(m_hStop);
  ResetEvent(m_hStarted);
  m_hThread = ::CreateThread(NULL, 0, StartProc, this, 0, &m_ThreadID);
  return m_hThread != nullptr;
}

std::optional<CWorkerSource::WorkerStart> CWorkerSource::WaitForStartOrEnd() noexcept {
  HANDLE hCreate[2] = {m_hStarted, m_hThread};
  // The started event is index 0: when both objects are signalled together the wait reports the
  // lowest index, so the result is Started.
  const DWORD waited = WaitForMultipleObjects(2, hCreate, false, INFINITE);
  if (waited == WAIT_OBJECT_0) return WorkerStart::Started;
  if (waited == WAIT_OBJECT_0 + 1) return WorkerStart::WorkerEnded;
  return std::nullopt;
}

void CWorkerSource::StopWorker(JoinWait wait) noexcept {
  if (m_hThread == nullptr) return;
  SetEvent(m_hStop);
  bool ended = false;
  // If the modal wait fails, `ended` stays false and the plain wait below still joins the worker.
  if (wait == JoinWait::PumpInSta && InSingleThreadedApartment()) {
    DWORD index = 0;
    ended = SUCCEEDED(CoWaitForMultipleHandles(COWAIT_DEFAULT, INFINITE, 1, &m_hThread, &index));
  }
  // Nothing the worker uses may go before it has ended.
  if (!ended) WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_ThreadID = 0;
}

void CWorkerSource::SignalStarted() noexcept { SetEvent(m_hStarted); }

bool CWorkerSource::WaitForStop(DWORD milliseconds) noexcept {
  return WaitForSingleObject(m_hStop, milliseconds) == WAIT_OBJECT_0;
}

DWORD WINAPI CWorkerSource::StartProc(LPVOID parameter) {
  auto* source = static_cast<CWorkerSource*>(parameter);
  // The body runs even when joining the apartment fails; CoUninitialize is called only after a
  // successful join, to balance it.
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT result = source->WorkerBody();
  if (SUCCEEDED(joined)) CoUninitialize();
  // The HRESULT's bits become the exit code unchanged; a failure appears as a large unsigned
  // value.
  return static_cast<DWORD>(result);
}

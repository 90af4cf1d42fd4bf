// The worker thread of the polled packet sources (see WorkerSource.h).
#include "WorkerSource.h"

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
  ResetEvent(m_hStop);
  ResetEvent(m_hStarted);

  block.Enter(line, kCreateThreadStep);
  m_hThread = ::CreateThread(NULL, 0, StartProc, this, 0, &m_ThreadID);
  if (m_hThread == nullptr) {
    ThrowLastErrorIfAny();
    ThrowComError(E_FAIL);  // failed without saying why
  }

  block.Enter(line, kWaitStep);
  HANDLE hCreate[2] = {m_hStarted, m_hThread};
  const DWORD waited = WaitForMultipleObjects(2, hCreate, false, INFINITE);
  if (waited == WAIT_OBJECT_0) return WorkerStart::Started;
  if (waited == WAIT_OBJECT_0 + 1) return WorkerStart::WorkerEnded;
  ThrowLastErrorIfAny();
  ThrowComError(E_FAIL);
}

void CWorkerSource::StopWorker() noexcept {
  if (m_hThread == nullptr) return;
  SetEvent(m_hStop);
  WaitForSingleObject(m_hThread, INFINITE);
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
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT result = source->WorkerBody();
  if (SUCCEEDED(joined)) CoUninitialize();
  return static_cast<DWORD>(result);
}

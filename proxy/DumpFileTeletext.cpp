// The dump-file packet source (see DumpFileTeletext.h).
//
// Implementation notes: the worker uses m_file, m_bytes, m_player and the
// notify interface without a lock.  Advise sets them up before the worker
// starts and refuses while a notify interface is held; Unadvise joins the
// worker before it releases them.
#include "DumpFileTeletext.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "AcquisitionKey.h"
#include "DiagLog.h"
#include "RegKey.h"
#include "TextConversion.h"

namespace {

constexpr char kUnit[] = "DumpFileTeletext";

// The player's clock and wait: the system tick count, and the source's stop
// event.
template <class Wait>
class CTickClock final : public ttx::IPlaybackClock {
 public:
  explicit CTickClock(Wait wait) : m_wait(wait) {}
  uint32_t Now() override { return GetTickCount(); }
  bool WaitForStop(uint32_t milliseconds) override { return m_wait(milliseconds); }

 private:
  Wait m_wait;
};

// Each record goes to the notify interface with ST_OK; its result is not
// examined.
class CNotifyTarget final : public ttx::IRecordTarget {
 public:
  explicit CNotifyTarget(IWorldStandardTeletextNotify* notify) : m_notify(notify) {}
  void Deliver(const ttx::DumpRecord& record, const uint8_t (*packets)[ttx::kPacketSize]) override {
    // The frame stays ours; the interface takes it as non-const.
    m_notify->TeletextData(static_cast<short>(record.rows), const_cast<BYTE(*)[42]>(packets), ST_OK);
  }

 private:
  IWorldStandardTeletextNotify* m_notify;
};

// The entries below say what is wrong, ahead of the guarded block's entry,
// which only names the code.
void LogPlaybackFault(const ttx::PlaybackFault& fault) noexcept {
  QorLog("%s: dump file, %s\n", kUnit, fault.message.c_str());
}

}  // namespace

HRESULT CDumpFileTeletext::Create(IWorldStandardTeletext** ppSource) noexcept {
  if (!ppSource) return E_POINTER;
  *ppSource = new (std::nothrow) CDumpFileTeletext();
  return *ppSource ? S_OK : E_OUTOFMEMORY;
}

CDumpFileTeletext::~CDumpFileTeletext() { Unadvise(); }

STDMETHODIMP CDumpFileTeletext::Advise(IWorldStandardTeletextNotify* pNotify) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    if (!EventsReady()) QOR_FAIL(block, E_FAIL);
    if (Notify() != nullptr) QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
    // A worker without a notify interface would only fail; refuse it here.
    QOR_STEP_PTR(block, pNotify);
    if (!OpenDumpFile()) QOR_FAIL(block, E_UNEXPECTED);
    if (!m_player.Open(*m_bytes)) {
      LogPlaybackFault(m_player.Fault());
      // Nothing plays, so nothing keeps the file open.
      CloseDumpFile();
      QOR_FAIL(block, E_UNEXPECTED);
    }
    HoldNotify(pNotify);
    // Whether the worker set its started event or ended first, the source
    // is advised; a worker that ended has logged why.
    StartWorker(block);
  });
}

STDMETHODIMP CDumpFileTeletext::Unadvise() noexcept {
  StopWorker();
  CloseDumpFile();
  ReleaseNotify();
  return S_OK;
}

HRESULT CDumpFileTeletext::WorkerBody() noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    SignalStarted();
    CNotifyTarget target(QOR_STEP_PTR(block, Notify()));
    CTickClock clock([this](uint32_t milliseconds) { return WaitForStop(milliseconds); });
    if (!m_player.Play(clock, target)) {
      LogPlaybackFault(m_player.Fault());
      QOR_FAIL(block, E_UNEXPECTED);
    }
  });
}

bool CDumpFileTeletext::OpenDumpFile() noexcept {
  try {
    ttx::com::CRegKey key;
    const LSTATUS opened = key.Open(HKEY_LOCAL_MACHINE, kAcquisitionKey, KEY_ALL_ACCESS);
    if (opened != ERROR_SUCCESS) {
      QorLog("%s: no dump file named: HKEY_LOCAL_MACHINE\\%s cannot be opened (error %ld)\n", kUnit,
             ttx::Narrow(kAcquisitionKey).c_str(), static_cast<long>(opened));
      return false;
    }
    // A value of the wrong type or an absurd size counts as missing.
    const std::optional<std::wstring> path = key.ReadString(kDumpFileValue);
    if (!path || path->empty()) {
      QorLog("%s: no dump file named: HKEY_LOCAL_MACHINE\\%s has no usable string value \"Dump File\"\n", kUnit,
             ttx::Narrow(kAcquisitionKey).c_str());
      return false;
    }
    m_file = _wfopen(path->c_str(), L"rb");
    if (m_file == nullptr) {
      const int error = errno;
      QorLog("%s: cannot open dump file %s: %s\n", kUnit, ttx::Narrow(*path).c_str(), std::strerror(error));
      return false;
    }
  } catch (...) {
    // Out of memory for the name or the entry: no file.
    return false;
  }
  m_bytes.emplace(m_file);
  return true;
}

void CDumpFileTeletext::CloseDumpFile() noexcept {
  m_player.Close();
  m_bytes.reset();
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

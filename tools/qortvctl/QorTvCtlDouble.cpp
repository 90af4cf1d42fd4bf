// QorTvCtl.dll test double (see QorTvCtlDouble.h): serves the records of a
// dump file as the OEM library's packet frames.
//
// The library is a device with one state, so its state is one object of the
// module, guarded by one lock: the source's worker calls from its thread,
// the test reads the counts from another.
#include "QorTvCtlDouble.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DumpFile.h"
#include "QorTvCtl.h"

namespace {

// The one device behind every export. Each call takes m_lock, so the source's worker and the test
// never interleave. The call counts are atomics, so Counts can copy them without the lock.
class CDevice {
 public:
  DWORD Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    Count(kQorCallOpen);
    // Drops any file left from an earlier open, so reopening serves the dump again from its first
    // record, using the test's current environment.
    CloseFile();
    if (Environment(L"QORTVCTL_FAIL_OPEN") == L"1") return kQorOpenFailed;
    m_status = NumberFromEnvironment(L"QORTVCTL_STATUS").value_or(0);
    // Unset leaves this empty, so GetDataPackets returns the count it really copied.
    m_claimedRows = NumberFromEnvironment(L"QORTVCTL_CLAIM_ROWS");
    const std::wstring path = Environment(L"QORTVCTL_DUMP_FILE");
    if (!path.empty()) {
      m_file = _wfopen(path.c_str(), L"rb");
      if (!m_file) return kQorOpenFailed;
      m_bytes.emplace(m_file);
      m_reader.emplace(*m_bytes);
      // Rewind checks the dump's header. On failure the file is closed, and nothing is served.
      if (!m_reader->Rewind()) {
        CloseFile();
        return kQorOpenFailed;
      }
    }
    m_open = true;
    return 0;
  }

  DWORD Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    Count(kQorCallClose);
    CloseFile();
    m_open = false;
    m_capturing = false;
    return 0;
  }

  DWORD SetCapturing(QorCall call, bool capturing) {
    std::lock_guard<std::mutex> guard(m_lock);
    Count(call);
    // Capture starts only on an open device, so StartCapture before VBIOpen serves no packets.
    m_capturing = m_open && capturing;
    return 0;
  }

  DWORD Other(QorCall call) {
    std::lock_guard<std::mutex> guard(m_lock);
    Count(call);
    return 0;
  }

  DWORD GetDataPackets(BYTE (*packets)[42], DWORD maxPackets, DWORD* status, DWORD* further) {
    std::lock_guard<std::mutex> guard(m_lock);
    Count(kQorCallGetDataPackets);
    if (status) *status = kStatusOk;
    if (further) *further = 0;
    // With no capture, no dump or no buffer, the call returns 0 packets with status ST_OK and
    // nothing further.
    if (!m_capturing || !m_reader || !packets) return 0;
    ttx::DumpRecord record;
    // The end of the dump and a malformed record both give 0 packets with ST_OK, as the header
    // describes.
    if (m_reader->Next(record, *m_frame) != ttx::DumpStatus::Record) return 0;
    // Takes the smaller of the record's rows and the caller's maximum. For example, 16 rows with
    // maxPackets 10 copies 10, and the other 6 are lost, because the next call reads the next
    // record.
    const DWORD count = static_cast<DWORD>(record.rows) < maxPackets ? static_cast<DWORD>(record.rows) : maxPackets;
    if (count != 0) std::memcpy(packets, m_frame->rows, count * 42);
    if (status) *status = m_status;
    // A claimed count is returned even when it is larger than what was copied.
    return m_claimedRows.value_or(count);
  }

  void Counts(LONG counts[kQorCallCount]) {
    for (int i = 0; i < kQorCallCount; ++i) counts[i] = m_counts[static_cast<size_t>(i)].load();
  }

  ~CDevice() { CloseFile(); }

 private:
  static constexpr DWORD kStatusOk = 0;  // ST_OK

  void Count(QorCall call) { ++m_counts[call]; }

  // The reader and the byte source refer to the FILE, so they are destroyed before it is closed.
  void CloseFile() {
    m_reader.reset();
    m_bytes.reset();
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
  }

  // GetEnvironmentVariableW returns 0 for an unset name and the needed size for a value that
  // doesn't fit. Both cases give "", so a value of 1024 or more characters reads as unset.
  static std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
  }

  static std::optional<DWORD> NumberFromEnvironment(const wchar_t* name) {
    const std::wstring text = Environment(name);
    if (text.empty()) return std::nullopt;
    // Base 0 accepts decimal, 0x hex and leading-0 octal. Text that isn't a number gives 0.
    return static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 0));
  }

  std::mutex m_lock;
  std::array<std::atomic<LONG>, kQorCallCount> m_counts{};
  bool m_open = false;
  bool m_capturing = false;
  DWORD m_status = 0;
  std::optional<DWORD> m_claimedRows;
  std::FILE* m_file = nullptr;
  std::optional<ttx::CStdioByteSource> m_bytes;
  std::optional<ttx::CDumpReader> m_reader;
  // Allocated once and reused for every record that GetDataPackets reads.
  std::unique_ptr<ttx::DumpFrame> m_frame = std::make_unique<ttx::DumpFrame>();
};

// Constructed on the first call to any export and shared by all of them.
CDevice& Device() {
  static CDevice device;
  return device;
}

}  // namespace

extern "C" {

// Each export forwards to the one device. The calls with no behaviour here are only counted and
// return 0.
DWORD WINAPI VBIGetDriverVersion() { return Device().Other(kQorCallGetDriverVersion); }
DWORD WINAPI VBIOpen() { return Device().Open(); }
DWORD WINAPI VBIClose() { return Device().Close(); }
DWORD WINAPI VBIStartCapture() { return Device().SetCapturing(kQorCallStartCapture, true); }
DWORD WINAPI VBIStopCapture() { return Device().SetCapturing(kQorCallStopCapture, false); }
DWORD WINAPI VBIFlushCapture() { return Device().Other(kQorCallFlushCapture); }
DWORD WINAPI VBIGetCaptureStatus() { return Device().Other(kQorCallGetCaptureStatus); }
DWORD WINAPI VBIGetDataPackets(BYTE (*packets)[42], DWORD maxPackets, DWORD* status, DWORD* further) {
  return Device().GetDataPackets(packets, maxPackets, status, further);
}
void WINAPI QorTvCtlTestCounts(LONG counts[kQorCallCount]) { Device().Counts(counts); }

}  // extern "C"

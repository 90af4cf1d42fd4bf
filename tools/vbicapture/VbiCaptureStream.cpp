// The capture pin's streaming thread (see VbiCaptureStream.h).
#include "VbiCaptureStream.h"

#include <algorithm>
#include <cstring>

#include "FieldStreaming.h"
#include "VbiCaptureSettings.h"

namespace {

using ttx::tools::kVbiFieldSize;

// The tick count, and the stop event as the wait.
class CStopEventClock final : public ttx::IPlaybackClock {
 public:
  explicit CStopEventClock(HANDLE stop) : m_stop(stop) {}
  uint32_t Now() override { return GetTickCount(); }
  // The pacing wait doubles as the stop check: true only when the stop event is set, a timeout
  // gives false and streaming goes on.
  bool WaitForStop(uint32_t milliseconds) override { return WaitForSingleObject(m_stop, milliseconds) == WAIT_OBJECT_0; }

 private:
  HANDLE m_stop;
};

// Writes the channel-change flag of `sample`: set when `changed`, clear
// otherwise; the other type-specific flags stay.
void SetChannelChange(IMediaSample* sample, bool changed) {
  ComPtr<IMediaSample2> sample2;
  if (FAILED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(sample2.Receive())))) {
    // Traced only when the flag was wanted, so an allocator without IMediaSample2 does not trace
    // once per field.
    if (changed) VbiCaptureTrace("the allocator's samples have no IMediaSample2: no channel-change flag");
    return;
  }
  AM_SAMPLE2_PROPERTIES properties{};
  if (FAILED(sample2->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)))) return;
  // The flag is cleared on every sample instead of being left as it came, so only the configured
  // sample carries it.
  properties.dwTypeSpecificFlags &= ~kVbiChannelChangeFlag;
  if (changed) properties.dwTypeSpecificFlags |= kVbiChannelChangeFlag;
  sample2->SetProperties(sizeof properties, reinterpret_cast<const BYTE*>(&properties));
}

class CSampleTarget final : public ttx::tools::IFieldTarget {
 public:
  CSampleTarget(IMemAllocator* allocator, IMemInputPin* input, DWORD channelChangeSample)
      : m_allocator(allocator), m_input(input), m_channelChangeSample(channelChangeSample) {}

  bool Deliver(const uint8_t* lines) override {
    ComPtr<IMediaSample> sample;
    // With no flags GetBuffer waits while the consumer holds every buffer; a decommit from Stop
    // ends that wait with a failure.
    HRESULT hr = m_allocator->GetBuffer(sample.Receive(), nullptr, nullptr, 0);
    if (FAILED(hr)) {
      // VFW_E_NOT_COMMITTED: Stop has begun.
      if (hr != VFW_E_NOT_COMMITTED) VbiCaptureTrace("GetBuffer failed: 0x%08lX", static_cast<unsigned long>(hr));
      return false;
    }
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || !buffer) return false;
    // A negative size counts as 0, and the copy takes at most one field: a buffer of 1000 bytes
    // gets the field's first 1000, a larger one the whole field.
    const size_t size = std::min(static_cast<size_t>(std::max(sample->GetSize(), 0L)), kVbiFieldSize);
    std::memcpy(buffer, lines, size);
    sample->SetActualDataLength(static_cast<long>(size));
    // Counting before the comparison numbers samples from 1; with 3 configured, the third Deliver
    // sets the flag, and with 0 no sample matches because m_number is at least 1 here.
    ++m_number;
    SetChannelChange(sample, m_number == m_channelChangeSample);
    hr = m_input->Receive(sample);
    // Any answer but S_OK, S_FALSE included, ends streaming.
    if (hr != S_OK) {
      VbiCaptureTrace("Receive answered 0x%08lX: streaming ends", static_cast<unsigned long>(hr));
      return false;
    }
    return true;
  }

 private:
  IMemAllocator* m_allocator;
  IMemInputPin* m_input;
  DWORD m_channelChangeSample;
  DWORD m_number = 0;  // samples delivered so far
};

}  // namespace

CVbiCaptureStream::CVbiCaptureStream(std::unique_ptr<CVbiCaptureSource> source, IMemAllocator* allocator,
                                     IMemInputPin* input)
    : m_source(std::move(source)), m_allocator(allocator), m_input(input) {}

HRESULT CVbiCaptureStream::Start() noexcept {
  // The commit comes before the thread exists, so GetBuffer works from the first field.
  HRESULT hr = m_allocator->Commit();
  if (FAILED(hr)) return hr;
  // Stop decommits only while this is set, which keeps a second Stop from decommitting again.
  m_committed = true;
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A manual-reset event stays signalled once set, so every later wait in the thread sees the
  // stop; if the event cannot be created, no thread starts and the error from CreateEventW is
  // returned.
  if (m_stop) m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
  if (!m_thread) {
    hr = HRESULT_FROM_WIN32(GetLastError());
    // Stop undoes the commit and closes the event; with no thread there is nothing to join.
    Stop();
    return hr;
  }
  return S_OK;
}

void CVbiCaptureStream::Stop() noexcept {
  // Decommitting before the join makes a GetBuffer that is waiting for a held buffer return, so
  // the infinite wait below ends.
  if (m_committed) m_allocator->Decommit();
  m_committed = false;
  if (m_thread) {
    SetEvent(m_stop);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  if (m_stop) CloseHandle(m_stop);
  m_stop = nullptr;
}

DWORD WINAPI CVbiCaptureStream::ThreadProc(void* self) noexcept {
  // The consumer's Receive may use COM (the VBI sink reaches its client
  // through the global interface table).
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<CVbiCaptureStream*>(self)->Stream();
  if (SUCCEEDED(init)) CoUninitialize();
  return 0;
}

void CVbiCaptureStream::Stream() noexcept {
  CStopEventClock clock(m_stop);
  // The target lives on this thread's stack, so sample numbering starts afresh on each streaming
  // run.
  CSampleTarget target(m_allocator, m_input, m_source->ChannelChangeSample());
  // A stop or a consumer that wants no more ends the thread here; only a failing source carries
  // on.
  if (ttx::tools::StreamFields(m_source->Fields(), clock, target) != ttx::tools::StreamEnd::Fault) return;
  // The card stays live without its source, as with no signal.
  VbiCaptureTrace("the source failed: %s: black lines from here on", m_source->Fields().Fault().c_str());
  const std::unique_ptr<ttx::tools::IVbiFieldSource> blank = ttx::tools::MakeBlankFieldSource();
  // The same clock and target are reused, so the stop event still ends streaming and sample
  // numbering continues from where the file left off.
  ttx::tools::StreamFields(*blank, clock, target);
}

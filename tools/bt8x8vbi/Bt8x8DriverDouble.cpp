// The test double of the Bt8x8 VBI drivers (see Bt8x8DriverDouble.h).
#include "Bt8x8DriverDouble.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>

using namespace ttx::bt8x8;

namespace {

// The longest a held call waits in WaitIfHeld, so a test that never calls ReleaseHeld does not
// hang the source's worker; HoldTimedOut reports when this limit was hit.
constexpr auto kHoldLimit = std::chrono::seconds(10);

// Only whole words are kept: with inSize 18, four words (16 bytes) are copied and the last two
// bytes are dropped; a null input gives no words whatever inSize says. memcpy avoids reading
// through a possibly unaligned pointer.
std::vector<uint32_t> Words(const void* in, DWORD inSize) {
  std::vector<uint32_t> words(in ? inSize / sizeof(uint32_t) : 0);
  if (!words.empty()) std::memcpy(words.data(), in, words.size() * sizeof(uint32_t));
  return words;
}

// Sets the error code and returns false in one call, so a failed size check can fail the command
// with return Invalid().
bool Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// The callers check outSize against four bytes before writing; memcpy allows an output buffer that
// is not aligned for uint32_t.
void WriteResult(void* out, uint32_t result) { std::memcpy(out, &result, sizeof result); }

}  // namespace

CBt8x8DriverDouble::CBt8x8DriverDouble(bool bt848Installed, bool btVbiInstalled)
    : m_bt848Installed(bt848Installed), m_btVbiInstalled(btVbiInstalled) {}

// Each driver has one fixed handle value, distinct from INVALID_HANDLE_VALUE, so opening the same
// name twice gives equal handles and m_openHandles holds the value twice; Close removes one copy
// each time.
HANDLE CBt8x8DriverDouble::HandleOf(const wchar_t* name) {
  if (std::wcscmp(name, kBt848DriverName) == 0) return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xB848));
  if (std::wcscmp(name, kBtVbiDriverName) == 0) return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xB7B1));
  return INVALID_HANDLE_VALUE;
}

// The result word is written to the caller's output even when callFails makes the call itself
// fail.
void CBt8x8DriverDouble::SetOpenAnswer(uint32_t result, bool callFails) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_openResult = result;
  m_openCallFails = callFails;
}

void CBt8x8DriverDouble::QueueRead(Read read) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_reads.push_back(std::move(read));
}

// Replaces any earlier code that has not been held yet; only one call can be held at a time.
void CBt8x8DriverDouble::HoldNext(uint32_t code) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_holdCode = code;
}

// Returns true at once when a call is already held; a hold that ends before the wait starts is not
// seen.
bool CBt8x8DriverDouble::WaitUntilHeld(DWORD timeoutMs) const {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_holding; });
}

// The flag is set under the lock and the waiters are woken after it is released; WaitIfHeld clears
// the flag when the next hold starts, so an early release never frees a later call.
void CBt8x8DriverDouble::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_released = true;
  }
  m_changed.notify_all();
}

std::vector<std::wstring> CBt8x8DriverDouble::OpenedNames() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_openedNames;
}

std::vector<CBt8x8DriverDouble::Command> CBt8x8DriverDouble::Commands() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_commands;
}

int CBt8x8DriverDouble::OpenHandles() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_openHandles.size());
}

bool CBt8x8DriverDouble::HoldTimedOut() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_holdTimedOut;
}

// The name is recorded before the install check, so failed opens also appear in OpenedNames; an
// unknown name maps to INVALID_HANDLE_VALUE and so counts as not installed.
HANDLE CBt8x8DriverDouble::Open(const wchar_t* name) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  m_openedNames.emplace_back(name);
  const HANDLE device = HandleOf(name);
  const bool installed = (device == HandleOf(kBt848DriverName) && m_bt848Installed) ||
                         (device == HandleOf(kBtVbiDriverName) && m_btVbiInstalled);
  if (!installed) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  m_openHandles.push_back(device);
  return device;
}

// A handle that is not open is ignored.
void CBt8x8DriverDouble::Close(HANDLE device) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto open = std::find(m_openHandles.begin(), m_openHandles.end(), device);
  if (open != m_openHandles.end()) m_openHandles.erase(open);
}

// The hold comes before the handle check and the recording, so a held command shows in Commands
// only after it is released; a call on a handle that is not open is still recorded, with succeeded
// false.
bool CBt8x8DriverDouble::Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out,
                                 DWORD outSize) noexcept {
  std::unique_lock<std::mutex> guard(m_lock);
  WaitIfHeld(code, guard);
  Command command{code, device, Words(in, inSize), inSize, outSize, GetCurrentThreadId(), false};
  if (std::find(m_openHandles.begin(), m_openHandles.end(), device) == m_openHandles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else {
    command.succeeded = Answer(code, in, inSize, out, outSize);
  }
  m_commands.push_back(std::move(command));
  m_changed.notify_all();
  return m_commands.back().succeeded;
}

// The hold is used once: m_holdCode is cleared before the wait, so the next call of the same code
// passes straight through. wait_for gives up the lock while waiting, so the test can script,
// inspect and release meanwhile.
void CBt8x8DriverDouble::WaitIfHeld(uint32_t code, std::unique_lock<std::mutex>& guard) {
  if (m_holdCode != code) return;
  m_holdCode.reset();
  m_holding = true;
  m_released = false;
  m_changed.notify_all();
  if (!m_changed.wait_for(guard, kHoldLimit, [&] { return m_released; })) m_holdTimedOut = true;
  m_holding = false;
}

// Open needs exactly the size of kOpenWords as input; close, start and stop capture need no input
// at all; each needs room for a 4-byte result word.
bool CBt8x8DriverDouble::Answer(uint32_t code, const void* in, DWORD inSize, void* out, DWORD outSize) {
  switch (code) {
    case kCmdOpen:
      if (!in || inSize != sizeof kOpenWords || !out || outSize < sizeof(uint32_t)) return Invalid();
      WriteResult(out, m_openResult);
      if (m_openCallFails) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
      }
      return true;
    case kCmdClose:
    case kCmdStartCapture:
    case kCmdStopCapture:
      if (inSize != 0 || !out || outSize < sizeof(uint32_t)) return Invalid();
      WriteResult(out, kResultOk);
      return true;
    case kCmdReadPackets:
      return AnswerRead(in, inSize, out, outSize);
    default:
      SetLastError(ERROR_INVALID_FUNCTION);
      return false;
  }
}

// With the script used up, a default Read is answered. The header's count is claimed when set,
// otherwise the number of scripted packets, while the packets actually copied are capped by the
// maximum: 5 scripted packets with a maximum of 3 give a header count of 5 and copy 3. A read with
// callFails still writes all of this before failing.
bool CBt8x8DriverDouble::AnswerRead(const void* in, DWORD inSize, void* out, DWORD outSize) {
  if (!in || inSize != sizeof(uint32_t) || !out || outSize < kReadOutputSize) return Invalid();
  uint32_t maximum = 0;
  std::memcpy(&maximum, in, sizeof maximum);
  Read read;
  if (!m_reads.empty()) {
    read = std::move(m_reads.front());
    m_reads.pop_front();
  }
  const ReadAnswerHeader header{read.result, read.status, read.extra,
                                read.claimed.value_or(static_cast<uint32_t>(read.packets.size()))};
  std::memcpy(out, &header, sizeof header);
  // Behind the output size the caller told: it promised room for `maximum`
  // packets there, and the driver relies on that.
  const size_t written = std::min<size_t>(read.packets.size(), maximum);
  auto* packets = static_cast<uint8_t*>(out) + kPacketsOffset;
  for (size_t i = 0; i < written; ++i) std::memcpy(packets + i * kPacketSize, read.packets[i].data(), kPacketSize);
  if (read.callFails) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  return true;
}

// CBt8x8DriverDouble: a test double of the two Bt8x8 VBI drivers
// ("\\.\BT848VBI.386", "\\.\BTVBI.386") behind the source's driver access.
// It plays the drivers' side of the commands of vbisink/Bt8x8Commands.h and
// records every call it gets, so tests see what the source sends and steer
// what it reads.
//
// The drivers' side, as a real driver behaves:
//   - only the installed names open, each to a handle of its own driver;
//   - open checks its 16-byte input and answers the scripted result word;
//     close, start and stop capture answer 0;
//   - read packets takes the maximum from its 4-byte input and writes the
//     answer header into the 20 bytes it is told of, then up to that maximum
//     of the scripted packets behind the header, beyond the told size;
//   - a bad handle, an unknown code or sizes that do not fit the command
//     fail the call (ERROR_INVALID_HANDLE, ERROR_INVALID_FUNCTION,
//     ERROR_INVALID_PARAMETER) without writing anything.
// Reads are served from a script, in order; once it is used up every read
// answers result 0, no packets, status 0.  A command can be held: the call
// waits inside the double until the test releases it (or 10 s pass), so a
// test can act while the source is in the middle of that command.
//
// Thread-safe: the source's worker calls it while the test scripts and reads.
#pragma once

#include <windows.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Bt8x8Commands.h"
#include "VbiDriverAccess.h"

class CBt8x8DriverDouble final : public IVbiDriverAccess {
 public:
  using Packet = std::array<uint8_t, ttx::bt8x8::kPacketSize>;

  // One scripted read.
  struct Read {
    uint32_t result = ttx::bt8x8::kResultOk;
    uint32_t status = 0;
    uint32_t extra = 0;
    std::optional<uint32_t> claimed;  // the count written; default: packets.size()
    std::vector<Packet> packets;      // written up to the caller's maximum
    bool callFails = false;           // answer as scripted, then fail the call itself
  };

  // One call as the double received it.
  struct Command {
    uint32_t code = 0;
    HANDLE device = nullptr;
    std::vector<uint32_t> input;  // the input as 32-bit words (whole words only)
    DWORD inSize = 0;
    DWORD outSize = 0;
    DWORD threadId = 0;
    bool succeeded = false;
  };

  // Which of the two drivers are installed.
  CBt8x8DriverDouble(bool bt848Installed, bool btVbiInstalled);

  // The handle the installed driver `name` gives, whether opened yet or not.
  static HANDLE HandleOf(const wchar_t* name);

  // Scripting.
  void SetOpenAnswer(uint32_t result, bool callFails = false);
  void QueueRead(Read read);
  // The next call of `code` waits until ReleaseHeld() (or 10 s).
  void HoldNext(uint32_t code);
  // Waits until a call is held; true when one is.
  bool WaitUntilHeld(DWORD timeoutMs) const;
  void ReleaseHeld();

  // What the source did.
  std::vector<std::wstring> OpenedNames() const;  // every Open, found or not, in order
  std::vector<Command> Commands() const;          // in the order they were answered
  int OpenHandles() const;                        // opened and not yet closed
  bool HoldTimedOut() const;                      // a held call was never released

  // IVbiDriverAccess
  HANDLE Open(const wchar_t* name) noexcept override;
  bool Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) noexcept override;
  void Close(HANDLE device) noexcept override;

 private:
  // The drivers' answer to one call; false fails the call.
  bool Answer(uint32_t code, const void* in, DWORD inSize, void* out, DWORD outSize);
  bool AnswerRead(const void* in, DWORD inSize, void* out, DWORD outSize);
  void WaitIfHeld(uint32_t code, std::unique_lock<std::mutex>& guard);

  const bool m_bt848Installed;
  const bool m_btVbiInstalled;

  mutable std::mutex m_lock;  // guards everything below
  mutable std::condition_variable m_changed;
  uint32_t m_openResult = ttx::bt8x8::kResultOk;
  bool m_openCallFails = false;
  std::deque<Read> m_reads;
  std::optional<uint32_t> m_holdCode;  // the next call of this code is held
  bool m_holding = false;              // a call is waiting inside
  bool m_released = false;
  bool m_holdTimedOut = false;
  std::vector<std::wstring> m_openedNames;
  std::vector<HANDLE> m_openHandles;
  std::vector<Command> m_commands;
};

// IVbiDriverAccess: how the Bt8x8 packet source reaches a VBI driver: open
// it by name, send it one device command, close it.  The product goes
// through Win32VbiDriverAccess() (CreateFile, DeviceIoControl,
// CloseHandle); tests put a double of the two drivers behind it
// (tools/bt8x8vbi).
//
// Calls come from the source's constructor and destructor and from its
// worker, one at a time.
#pragma once

#include <windows.h>

class IVbiDriverAccess {
 public:
  // Opens the driver `name` (such as "\\.\BT848VBI.386"); INVALID_HANDLE_VALUE
  // when it cannot be opened.
  virtual HANDLE Open(const wchar_t* name) noexcept = 0;
  // One synchronous device command `code` on `device`: `inSize` bytes of
  // input at `in` (none when 0), an output buffer `out` announced as
  // `outSize` bytes.  False when the call itself failed; the output is then
  // not to be trusted.
  virtual bool Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize) noexcept = 0;
  // Closes a handle that Open returned.
  virtual void Close(HANDLE device) noexcept = 0;

 protected:
  ~IVbiDriverAccess() = default;
};

// The Windows drivers themselves; one shared object without state.
IVbiDriverAccess& Win32VbiDriverAccess() noexcept;

// The Win32 access to the VBI drivers (see VbiDriverAccess.h).
#include "VbiDriverAccess.h"

namespace {

class CWin32VbiDriverAccess final : public IVbiDriverAccess {
 public:
  HANDLE Open(const wchar_t* name) noexcept override {
    // No access rights, no sharing, CREATE_NEW with FILE_FLAG_DELETE_ON_CLOSE:
    // how Windows 9x loads a dynamic virtual device driver, and unloads it
    // when the handle closes.
    return CreateFileW(name, 0, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }

  bool Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) noexcept override {
    // The byte count is not used, but Windows NT writes it whenever the call
    // is not overlapped: without one the call would fault there.
    DWORD returned = 0;
    return DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) != FALSE;
  }

  void Close(HANDLE device) noexcept override { CloseHandle(device); }
};

}  // namespace

IVbiDriverAccess& Win32VbiDriverAccess() noexcept {
  static CWin32VbiDriverAccess access;
  return access;
}

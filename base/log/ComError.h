// The COM error a failing guarded step raises, and the raising functions
// behind the step forms of GuardedBlock.h.
//
// A CComError carries only its HRESULT: no error information object is ever
// attached, so a caught error has no description.  The functions MAY be called
// outside a guarded block too (helpers called from a block's body), but
// whatever they raise MUST end in a CGuardedBlock::Run.
#pragma once

#include <windows.h>

#include <string>

class CComError {
 public:
  explicit CComError(HRESULT hr) noexcept : m_hr(hr) {}

  HRESULT Error() const noexcept { return m_hr; }

  // The system's message text for the code (its default language), else the
  // fallback texts of ttx::diaglog::ErrorText.
  std::string ErrorMessage() const;

 private:
  HRESULT m_hr;
};

// Raises `hr` as a CComError.
[[noreturn]] void ThrowComError(HRESULT hr);

// Raises a negative `hr`; returns any success code (S_FALSE too) unchanged.
HRESULT ThrowIfFailed(HRESULT hr);

// Raises the calling thread's last-error value converted to an HRESULT
// (ttx::diaglog::HresultFromLastError) when that is negative; a last-error
// value of 0 raises nothing.  Call it straight after the failing Win32 call,
// before anything else can change the value.
void ThrowLastErrorIfAny();

// For a Win32 call that reports failure by a zero or null result (BOOL,
// HANDLE, pointer): on such a result raises the last error as above.  Returns
// `result`.  Not for calls that fail with INVALID_HANDLE_VALUE.
template <class T>
T ThrowIfWin32Failed(T result) {
  if (!result) ThrowLastErrorIfAny();
  return result;
}

// Raises E_POINTER for a null interface pointer; returns `p` otherwise.
template <class T>
T* ThrowIfNull(T* p) {
  if (p == nullptr) ThrowComError(E_POINTER);
  return p;
}

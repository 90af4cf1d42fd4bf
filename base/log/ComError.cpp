// The COM error of guarded steps (see ComError.h).
#include "ComError.h"

#include "DiagLogText.h"

std::string CComError::ErrorMessage() const {
  // System texts are short; one that does not fit counts as no text.
  char text[1024];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(m_hr),
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                      sizeof text, nullptr);
  return ttx::diaglog::ErrorText(m_hr, length != 0 ? text : nullptr);
}

void ThrowComError(HRESULT hr) { throw CComError(hr); }

HRESULT ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) ThrowComError(hr);
  return hr;
}

void ThrowLastErrorIfAny() {
  const HRESULT hr = ttx::diaglog::HresultFromLastError(GetLastError());
  if (FAILED(hr)) ThrowComError(hr);
}

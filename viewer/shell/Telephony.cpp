// Dialling telephone numbers found in the page text.
#include "Telephony.h"

#include "ResourceString.h"
#include "TAPIAssistant.h"
#include "TextConversion.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

// The phone dialler, when open, comes forward to take the call.
void BringDiallerForward() {
  // Looks for a top-level window of that class; when there is none, dialling goes on without
  // raising anything.
  const HWND dialler = FindWindowW(L"DialerClass", nullptr);
  if (!dialler) return;
  ShowWindow(dialler, SW_RESTORE);
  SetForegroundWindow(dialler);
}

bool ConfirmDial(HWND owner, const std::string& number) {
  const std::wstring question = ui::FormatResourceString(IDS_CONFIRM_DIAL, number.c_str());
  const std::wstring caption = ui::LoadResourceString(IDS_APPLICATION_NAME);
  // Any answer but Yes ends the dial before telephony is touched.
  return MessageBoxW(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

bool TelephonyAvailable() {
  // The lambda runs once, on the first call; the assistant goes out of scope inside it, so the
  // library is freed before the answer is kept.
  static const bool available = [] {
    try {
      CTAPIAssistant assistant;
      assistant.Load();
      assistant.CheckAvailable();
      return true;
    } catch (const CTAPIAssistantException&) {
      return false;
    }
  }();
  return available;
}

void DialNumber(HWND owner, const std::string& number) {
  if (!ConfirmDial(owner, number)) return;
  try {
    BringDiallerForward();
    CTAPIAssistant assistant;
    assistant.Load();
    assistant.RequestMakeCall(number, Narrow(ui::LoadResourceString(IDS_APPLICATION_NAME)),
                              Narrow(ui::LoadResourceString(IDS_DIAL_NUMBER_NAME)), std::nullopt);
  } catch (const CTAPIAssistantException& failure) {
    // The failure reaches only the debugger output, with the code the exception carried, for
    // example -16 when the library or an entry point is missing.
    const std::wstring trace = L"telephony: no call requested, error " + std::to_wstring(failure.Error) + L"\n";
    OutputDebugStringW(trace.c_str());
  }
}

}  // namespace ttx::shell

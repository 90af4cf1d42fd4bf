// What the viewer does with telephone numbers: the once-per-process check
// that Assisted Telephony is there (without it, numbers in the page text are
// not made links), and dialling a number the person chose, after asking.
#pragma once

#include <windows.h>

#include <string>

namespace ttx::shell {

// True when TAPI32.DLL loads and has the Assisted Telephony entry points.
// The first call checks (loading and freeing the library); later calls give
// its answer.
bool TelephonyAvailable();

// Asks over `owner` whether to call `number`; on Yes brings a phone
// dialler's window forward and asks the call manager to place the call.
// Runs a modal loop.  A call that cannot be requested ends silently: the
// person already said what they wanted and there is nothing they can do.
void DialNumber(HWND owner, const std::string& number);

}  // namespace ttx::shell

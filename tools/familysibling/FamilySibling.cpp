// familysibling: a test double of a sibling application of the viewer's
// family.  It keeps a hidden top-level window titled "QorFamily" (or
// --title), answers the family messages as a member with identifier --id
// does, records every family message it receives, and does what a test
// asks through its control messages (FamilySibling.h).
//
//   familysibling --id N [--log FILE] [--title TEXT] [--announce]
//                 [--probe-answer N] [--armchair-mode N] [--armchair-app N]
//                 [--ignore-kill] [--no-dying-notice]
//
// --log appends one line per family message received, "NAME wParam
// lParam" in decimal, written as it arrives.  --announce announces the
// sibling at start.  --probe-answer is its answer to the liveness probe
// (default: its identifier).  --ignore-kill keeps it running when asked
// to close.  It registers the message names itself, apart from the
// viewer's code, so that a misspelt name on either side shows.
//
// A test double: never linked into a deliverable.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "FamilySibling.h"

namespace {

using ttxtest::kSiblingAnnounce;
using ttxtest::kSiblingExit;
using ttxtest::kSiblingSendDying;
using ttxtest::kSiblingSendKill;

// The order is fixed: MessageIndex values and the messages array index into it, and Record logs
// these names.
const wchar_t* const kMessageNames[] = {
    L"WM_QOR_FAMILYAPPSTARTING", L"WM_QOR_FAMILYAPPDYING", L"WM_QOR_QUERYIDENT",
    L"WM_QOR_CANCELMODE", L"WM_QOR_SETMODE", L"WM_QOR_SETARMCHAIRMODE",
    L"WM_QOR_GETARMCHAIRMODE", L"WM_QOR_GETARMCHAIRAPPLICATION", L"WM_QOR_SETARMCHAIRAPPLICATION",
    L"WM_QOR_NOQUITARMCHAIRMODEONDEACTIVATE", L"WM_QOR_GETARMCHAIRMODERES", L"WM_QOR_FINISHEDSTARTING",
    L"WM_QOR_KILLYOURSELF", L"WM_QOR_PREDISPLAYCHANGE", L"WM_QOR_POSTDISPLAYCHANGE",
};
// Each value is the position of its name above: index 6 is WM_QOR_GETARMCHAIRMODE, 7 is
// WM_QOR_GETARMCHAIRAPPLICATION and 12 is WM_QOR_KILLYOURSELF.
enum MessageIndex { kStarting, kDying, kGetArmchairMode = 6, kGetArmchairApplication = 7, kKillYourself = 12 };
constexpr size_t kMessageCount = sizeof kMessageNames / sizeof kMessageNames[0];
// Upper bound for each outgoing family message; SMTO_ABORTIFHUNG also gives up at once on a hung
// window.
constexpr UINT kTimeoutMs = 5000;

struct Options {
  long id = 0;
  std::wstring log;
  std::wstring title = L"QorFamily";
  bool announce = false;
  std::optional<long> probeAnswer;
  long armchairMode = 0;
  long armchairApplication = 0;
  bool ignoreKill = false;
  bool dyingNotice = true;
};

// The state the window procedure reads: messages[i] holds the registered identifier of
// kMessageNames[i], and dying turns true in WM_DESTROY.
struct Sibling {
  Options options;
  UINT messages[kMessageCount] = {};
  HWND window = nullptr;
  HANDLE log = INVALID_HANDLE_VALUE;
  bool dying = false;
};

// A single global, since the window procedure has no other route to the options and handles.
Sibling sibling;

// Does nothing without --log; otherwise appends a line such as "WM_QOR_FAMILYAPPDYING 3 0"
// followed by CRLF.
void Record(size_t index, WPARAM wParam, LPARAM lParam) {
  if (sibling.log == INVALID_HANDLE_VALUE) return;
  char line[160];
  const int length = std::snprintf(line, sizeof line, "%ls %lld %lld\r\n", kMessageNames[index],
                                   static_cast<long long>(wParam), static_cast<long long>(lParam));
  DWORD written = 0;
  if (length > 0) WriteFile(sibling.log, line, static_cast<DWORD>(length), &written, nullptr);
}

// Titles longer than 256 characters come back truncated.
std::wstring TitleOf(HWND window) {
  wchar_t title[257] = {};
  GetWindowTextW(window, title, 257);
  return title;
}

// The other windows titled exactly "QorFamily", in Z order.
std::vector<HWND> OtherFamilyWindows() {
  // Walks the top-level windows from the desktop's first child; the title must match exactly, case
  // included, and this sibling's own window is skipped whatever its title.
  std::vector<HWND> windows;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != sibling.window && TitleOf(w) == L"QorFamily") windows.push_back(w);
  }
  return windows;
}

// True only when the window answered within the timeout; the answer itself is discarded.
bool Send(HWND window, size_t index, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, sibling.messages[index], wParam, lParam, SMTO_ABORTIFHUNG, kTimeoutMs,
                             &answer) != 0;
}

// Returns how many windows answered: with three other family windows, one of them hung, the result
// is 2.
LRESULT SendToOthers(size_t index, WPARAM wParam, LPARAM lParam) {
  LRESULT answered = 0;
  for (HWND w : OtherFamilyWindows()) answered += Send(w, index, wParam, lParam) ? 1 : 0;
  return answered;
}

// EnumWindows callback; unlike OtherFamilyWindows it compares titles ignoring case and includes
// this window, so this sibling also receives and logs its own kill message; returning TRUE keeps
// the enumeration going.
BOOL CALLBACK SendKillTo(HWND window, LPARAM target) {
  if (CompareStringOrdinal(TitleOf(window).c_str(), -1, L"QorFamily", -1, TRUE) == CSTR_EQUAL) {
    Send(window, kKillYourself, static_cast<WPARAM>(sibling.options.id), target);
  }
  return TRUE;
}

// Every family message is logged before it is answered.
LRESULT OnFamilyMessage(size_t index, WPARAM wParam, LPARAM lParam) {
  Record(index, wParam, lParam);
  const LRESULT self = sibling.options.id;
  switch (index) {
    case kDying:
      if (sibling.dying) return 0;
      // After WM_DESTROY starts, a dying notice is answered 0. wParam 0 is the liveness probe:
      // with --id 5 --probe-answer 9, wParam 0 answers 9 and wParam 3 answers 5.
      return wParam == 0 ? sibling.options.probeAnswer.value_or(self) : self;
    case kGetArmchairMode: return sibling.options.armchairMode;
    case kGetArmchairApplication: return sibling.options.armchairApplication;
    case kKillYourself:
      // The close is posted, not done here, so the sender gets its answer first; only a kill
      // naming this sibling's id counts.
      if (lParam == self && !sibling.options.ignoreKill) PostMessageW(sibling.window, WM_CLOSE, 0, 0);
      return 0;
    default: return self;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  for (size_t i = 0; i < kMessageCount; ++i) {
    // Registered message identifiers lie from 0xC000 up; the check keeps a failed registration,
    // stored as 0, from matching a message 0.
    if (message >= 0xC000 && message == sibling.messages[i]) return OnFamilyMessage(i, wParam, lParam);
  }
  switch (message) {
    case kSiblingAnnounce: return SendToOthers(kStarting, static_cast<WPARAM>(sibling.options.id), 0);
    case kSiblingSendKill: EnumWindows(&SendKillTo, lParam); return 0;
    case kSiblingExit: PostMessageW(window, WM_CLOSE, 0, 0); return 0;
    case kSiblingSendDying: return SendToOthers(kDying, static_cast<WPARAM>(lParam), 0);
    case WM_DESTROY:
      // Set before the notice goes out, because the sibling can receive family messages while its
      // own sends are waiting, and a dying probe then answers 0.
      sibling.dying = true;
      if (sibling.options.dyingNotice) SendToOthers(kDying, static_cast<WPARAM>(sibling.options.id), 0);
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Accepts only a complete decimal number: "12x" and "" fail; values outside long's range come back
// clamped by wcstol.
bool ParseNumber(const wchar_t* text, long& value) {
  wchar_t* end = nullptr;
  value = std::wcstol(text, &end, 10);
  return end != text && *end == L'\0';
}

// Skips the program name; the three flags take no value, every other option consumes the next
// argument, and any error prints a reason and yields nothing.
std::optional<Options> ParseOptions(int count, wchar_t** arguments) {
  Options options;
  bool haveId = false;
  for (int i = 1; i < count; ++i) {
    const std::wstring name = arguments[i];
    const wchar_t* value = i + 1 < count ? arguments[i + 1] : nullptr;
    long number = 0;
    if (name == L"--announce") {
      options.announce = true;
    } else if (name == L"--ignore-kill") {
      options.ignoreKill = true;
    } else if (name == L"--no-dying-notice") {
      options.dyingNotice = false;
    } else if (!value) {
      std::fwprintf(stderr, L"familysibling: %ls needs a value or is unknown\n", name.c_str());
      return std::nullopt;
    } else if (name == L"--log" || name == L"--title") {
      (name == L"--log" ? options.log : options.title) = value;
      ++i;
    } else if (ParseNumber(value, number) &&
               (name == L"--id" || name == L"--probe-answer" || name == L"--armchair-mode" ||
                name == L"--armchair-app")) {
      if (name == L"--id") {
        options.id = number;
        haveId = true;
      } else if (name == L"--probe-answer") {
        options.probeAnswer = number;
      } else if (name == L"--armchair-mode") {
        options.armchairMode = number;
      } else {
        options.armchairApplication = number;
      }
      ++i;
    } else {
      std::fwprintf(stderr, L"familysibling: bad option %ls %ls\n", name.c_str(), value);
      return std::nullopt;
    }
  }
  // --id has no default since every answer is built from it.
  if (!haveId) {
    std::fwprintf(stderr, L"familysibling: --id is required\n");
    return std::nullopt;
  }
  return options;
}

}  // namespace

// Exit code 2 for bad options or an unopenable log, 1 when the window cannot be created, 0 after
// the message loop ends.
int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const auto options = arguments ? ParseOptions(count, arguments) : std::nullopt;
  if (arguments) LocalFree(arguments);
  if (!options) return 2;
  sibling.options = *options;
  // The same name gives the same identifier in every process, which is how these messages reach
  // the viewer and other siblings.
  for (size_t i = 0; i < kMessageCount; ++i) sibling.messages[i] = RegisterWindowMessageW(kMessageNames[i]);
  if (!sibling.options.log.empty()) {
    // OPEN_ALWAYS creates the file if needed, and the sharing flags let a test read it, or several
    // siblings append to it, while this one runs.
    sibling.log = CreateFileW(sibling.options.log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sibling.log == INVALID_HANDLE_VALUE) {
      std::fwprintf(stderr, L"familysibling: cannot open %ls\n", sibling.options.log.c_str());
      return 2;
    }
  }

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TtxFamilySibling";
  RegisterClassExW(&windowClass);
  // A zero-sized tool popup that is never shown; its title comes from --title, so any other title
  // hides it from windows that look for "QorFamily".
  sibling.window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, sibling.options.title.c_str(),
                                   WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!sibling.window) {
    std::fwprintf(stderr, L"familysibling: cannot create the window (error %lu)\n", GetLastError());
    return 1;
  }
  // Announcing only after the window exists lets the others answer or reply to it.
  if (sibling.options.announce) SendToOthers(kStarting, static_cast<WPARAM>(sibling.options.id), 0);

  MSG message;
  // Ends on the WM_QUIT posted from WM_DESTROY, or on a GetMessage error.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (sibling.log != INVALID_HANDLE_VALUE) CloseHandle(sibling.log);
  return 0;
}

// Guarded blocks: how the COM methods of lumivbi and lumiproxy turn any
// failing step into one diagnostic log entry and an HRESULT, and never let an
// exception leave the method.
//
// A method reads top to bottom, one step per line:
//
//   HRESULT CDumpFileTeletext::Advise(IWorldStandardTeletextNotify* pNotify) noexcept {
//     CGuardedBlock block("DumpFileTeletext");
//     return block.Run([&] {
//       if (m_pNotify != nullptr) QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
//       ...
//       QOR_STEP_WIN32(block, m_hThread = ::CreateThread( NULL, 0, StartProc, this, 0, &m_ThreadID ));
//     });
//   }
//
// Step forms.  Each macro first records its line and its label, the text of
// the step as written, then runs the step:
//   QOR_STEP_HR(block, call)    an HRESULT-returning call; a negative result is
//                               raised, a success code (S_FALSE too) is the value.
//   QOR_STEP_WIN32(block, call) a Win32 call failing by a zero or null result;
//                               the last error converted to an HRESULT is raised
//                               when negative, so last error 0 passes.  The value
//                               is the call's result.
//   QOR_STEP_PTR(block, expr)   a required interface pointer; null raises
//                               E_POINTER, else the value is the pointer.
//   QOR_FAIL(block, CODE)       a fixed failure raising CODE, labelled with the
//                               code's name ("E_UNEXPECTED").
//   QOR_STEP_HR_AS(block, label, call)
//   QOR_STEP_WIN32_AS(block, label, call)
//                               QOR_STEP_HR or QOR_STEP_WIN32 with a given label:
//                               for steps whose entry has always read differently
//                               from how our code spells the call, or whose call
//                               was made before its result is checked here.
//
// Run(body) calls body, which returns void (the method's result is then S_OK)
// or an HRESULT that MUST be a success code (raise failures through a step so
// that they are logged).  When the body raises a CComError, Run writes
//   "<unit>.cpp(<line>) : error 0x<hr> '<error text>'('(null)') - <label>\n"
// and returns its HRESULT; on any other exception it writes
//   "<unit>.cpp(<line>) : *** Unhandled Exception - <label>\n"
// and returns E_FAIL.  Line and label are those of the last step entered, or
// of the block's declaration and "QorTry ..." before the first step.  Steps
// after a raising one do not run.
//
// A block belongs to one call on one thread; it is not shared or reused.
#pragma once

#include "ComError.h"

#include <windows.h>

#include <source_location>
#include <type_traits>

class CGuardedBlock {
 public:
  // `unit` names the source unit ("VbiSink", "DumpFileTeletext") and MUST
  // outlive the block; a string literal does.
  explicit CGuardedBlock(const char* unit,
                         std::source_location where = std::source_location::current()) noexcept
      : m_unit(unit), m_line(static_cast<int>(where.line())) {}
  CGuardedBlock(const CGuardedBlock&) = delete;
  CGuardedBlock& operator=(const CGuardedBlock&) = delete;

  // Records the step about to run.  `label` MUST outlive the block; the step
  // macros pass the literal text of the step.
  void Enter(int line, const char* label) noexcept {
    m_line = line;
    m_label = label;
  }

  template <class Body>
  HRESULT Run(Body&& body) noexcept {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
        return S_OK;
      } else {
        return body();
      }
    } catch (const CComError& error) {
      LogComError(error);
      return error.Error();
    } catch (...) {
      LogUnhandledException();
      return E_FAIL;
    }
  }

 private:
  void LogComError(const CComError& error) const noexcept;
  void LogUnhandledException() const noexcept;

  const char* m_unit;
  int m_line;
  const char* m_label = "QorTry ...";
};

#define QOR_STEP_HR(block, ...) ((block).Enter(__LINE__, #__VA_ARGS__), ThrowIfFailed(__VA_ARGS__))
#define QOR_STEP_WIN32(block, ...) \
  ((block).Enter(__LINE__, #__VA_ARGS__), ThrowIfWin32Failed(__VA_ARGS__))
#define QOR_STEP_PTR(block, ...) ((block).Enter(__LINE__, #__VA_ARGS__), ThrowIfNull(__VA_ARGS__))
#define QOR_STEP_HR_AS(block, label, ...) ((block).Enter(__LINE__, label), ThrowIfFailed(__VA_ARGS__))
#define QOR_STEP_WIN32_AS(block, label, ...) ((block).Enter(__LINE__, label), ThrowIfWin32Failed(__VA_ARGS__))
#define QOR_FAIL(block, code) ((block).Enter(__LINE__, #code), ThrowComError(code))

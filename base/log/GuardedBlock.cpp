// Guarded blocks (see GuardedBlock.h): the two log entries of a caught failure.
#include "GuardedBlock.h"

#include "DiagLog.h"
#include "DiagLogText.h"

void CGuardedBlock::LogComError(const CComError& error) const noexcept {
  try {
    QorLog("%s", ttx::diaglog::ComErrorMessage(m_unit, m_line, error.Error(),
                                               error.ErrorMessage(), m_label)
                     .c_str());
  } catch (...) {
    // Out of memory while composing: the entry is lost, the HRESULT still returned.
  }
}

void CGuardedBlock::LogUnhandledException() const noexcept {
  try {
    QorLog("%s", ttx::diaglog::UnhandledExceptionMessage(m_unit, m_line, m_label).c_str());
  } catch (...) {
    // As above.
  }
}

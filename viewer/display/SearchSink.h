// CSearchSink: the search dialog's ISearchAdvise sink.  Every method only
// posts a message to the dialog and returns S_OK: the server's search calls
// it on a thread of its own, and the dialog's list and progress bar are
// touched only by the dialog's thread when the message arrives.
//
// A COM object of its own rather than the dialog itself: the server holds
// the sink until the search is ended, and a call or a Release may come
// after the dialog's window is gone.  The dialog calls Disconnect before
// its window goes, so a late call posts to no window.
#pragma once

#include <windows.h>

#include <atomic>

#include "SingleInterfaceObject.h"
#include "lumiserver.h"

namespace ttx::display {

class CSearchSink final : public CSingleInterfaceObject<ISearchAdvise> {
 public:
  // At reference count 1, posting to `dialog`; null when out of memory.
  static CSearchSink* Create(HWND dialog);

  void Disconnect() { m_dialog = nullptr; }

  STDMETHODIMP MadeProgress(int iProgress, int iTotal) noexcept override;
  STDMETHODIMP Finished() noexcept override;
  STDMETHODIMP FoundPage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage, int iPos,
                         int iLength) noexcept override;
  STDMETHODIMP ProgressInfoUnavailable() noexcept override;

 private:
  explicit CSearchSink(HWND dialog) : m_dialog(dialog) {}
  ~CSearchSink() override = default;
  void Post(UINT message, WPARAM wParam, LPARAM lParam) const;

  std::atomic<HWND> m_dialog;
};

}  // namespace ttx::display

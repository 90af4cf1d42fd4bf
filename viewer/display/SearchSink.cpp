// The search dialog's sink.
#include "SearchSink.h"

#include <new>

#include "PageAddress.h"
#include "SearchResults.h"
#include "TtMessages.h"

namespace ttx::display {

CSearchSink* CSearchSink::Create(HWND dialog) { return new (std::nothrow) CSearchSink(dialog); }

void CSearchSink::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Reads the atomic handle once; after Disconnect it is null and the call posts nothing.
  if (HWND dialog = m_dialog.load()) PostMessageW(dialog, message, wParam, lParam);
}

STDMETHODIMP CSearchSink::MadeProgress(int iProgress, int iTotal) noexcept {
  // Progress and total travel as wParam and lParam, and the dialog turns them back into ints.
  Post(TtMessages::Get().FindProgress, static_cast<WPARAM>(iProgress), static_cast<LPARAM>(iTotal));
  return S_OK;
}

STDMETHODIMP CSearchSink::Finished() noexcept {
  Post(TtMessages::Get().FindFinished, 0, 0);
  return S_OK;
}

STDMETHODIMP CSearchSink::FoundPage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage, int iPos,
                                    int iLength) noexcept {
  const PageAddress address{Channel, Magazine, Page, SubPage, {}};
  // The page address and the found text's position and length are each packed into one message
  // parameter; the address's last field is left empty.
  Post(TtMessages::Get().FindHit, PackPageAddress(address), static_cast<LPARAM>(PackFoundText(iPos, iLength)));
  return S_OK;
}

// Nothing is posted, and the dialog's bar stays as it is.
STDMETHODIMP CSearchSink::ProgressInfoUnavailable() noexcept { return S_OK; }

}  // namespace ttx::display

// The client's page sink.
#include "PageSink.h"

// Only kind and subpage are set; the base Post adds the operation tag.
STDMETHODIMP CPageSink::PageChanged(BYTE SubPage) noexcept {
  ClientEvent event;
  event.kind = ClientEventKind::PageChanged;
  event.subPage = SubPage;
  return Post(event);
}

// Returns S_OK without queueing anything.
STDMETHODIMP CPageSink::NumSubPagesChanged() noexcept { return S_OK; }

STDMETHODIMP CPageSink::SubPageChanged() noexcept { return S_OK; }

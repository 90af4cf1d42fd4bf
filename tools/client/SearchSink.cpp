// The client's search sink.
#include "SearchSink.h"

// Progress counts are dropped and nothing is queued.
STDMETHODIMP CSearchSink::MadeProgress(int, int) noexcept { return S_OK; }

STDMETHODIMP CSearchSink::ProgressInfoUnavailable() noexcept { return S_OK; }

// A SearchFinished is never merged, so Search sees it after the hits queued before it.
STDMETHODIMP CSearchSink::Finished() noexcept {
  ClientEvent event;
  event.kind = ClientEventKind::SearchFinished;
  return Post(event);
}

// Every field is copied because the main thread prints the hit after this callback has returned.
STDMETHODIMP CSearchSink::FoundPage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage, int iPos,
                                    int iLength) noexcept {
  ClientEvent event;
  event.kind = ClientEventKind::FoundPage;
  event.channel = Channel;
  event.magazine = Magazine;
  event.page = Page;
  event.subPage = SubPage;
  event.position = iPos;
  event.length = iLength;
  return Post(event);
}

// The client's header sink.
#include "HeaderSink.h"

STDMETHODIMP CHeaderSink::HeaderChanged(DWORD) noexcept {
  ClientEvent event;
  event.kind = ClientEventKind::HeaderChanged;
  return Post(event);
}

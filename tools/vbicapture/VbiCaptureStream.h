// The capture pin's streaming thread: the fields of a device's source, paced
// as a live card delivers them (FieldStreaming.h), each copied into a sample
// of the connection's allocator and handed to the input pin's Receive.
//
// A sample holds one field (as much of it as the allocator's buffer takes;
// the pin asks for buffers of a whole field).  Every sample's type-specific
// flags are written through IMediaSample2: kVbiChannelChangeFlag on the
// configured sample, clear on the others (a sample without IMediaSample2 is
// delivered as it is).  Streaming ends, and the thread with it, when Stop is
// called or when Receive answers anything but S_OK (the consumer wants no
// more; traced).  A source that fails on the way (a malformed dump record)
// is traced and followed by black lines.
#pragma once

#include <dshow.h>

#include <memory>

#include "ComPtr.h"
#include "VbiCaptureSource.h"

class CVbiCaptureStream {
 public:
  CVbiCaptureStream(std::unique_ptr<CVbiCaptureSource> source, IMemAllocator* allocator, IMemInputPin* input);
  ~CVbiCaptureStream() { Stop(); }
  CVbiCaptureStream(const CVbiCaptureStream&) = delete;
  CVbiCaptureStream& operator=(const CVbiCaptureStream&) = delete;

  // Commits the allocator and starts the thread.  Called once.
  HRESULT Start() noexcept;
  // Decommits the allocator (which releases a thread waiting for a buffer),
  // asks the thread to end and joins it.  Idempotent.
  void Stop() noexcept;

 private:
  static DWORD WINAPI ThreadProc(void* self) noexcept;
  void Stream() noexcept;

  std::unique_ptr<CVbiCaptureSource> m_source;
  ComPtr<IMemAllocator> m_allocator;
  ComPtr<IMemInputPin> m_input;
  bool m_committed = false;
  HANDLE m_stop = nullptr;    // manual-reset event: end streaming
  HANDLE m_thread = nullptr;  // the streaming thread, or none
};

// CDumpFileTeletext: the packet source that replays a dump file as if it came
// from a capture card, for feeding, testing and demonstrating the server
// without television hardware.
//
// lumiproxy creates it directly (no class factory) when the registry selects
// playback and hands it to the server's StartCache.  Advise reads the file's
// name from HKEY_LOCAL_MACHINE "Software\Velmor Tessaline\lumiview" value
// "Dump File", opens it, checks its header and starts the worker, which
// delivers one TeletextData(rows, frame, ST_OK) per record, paced by the
// records' time stamps (see proxy/core/DumpPlayer.h), rewinding at the end of
// the file, until Unadvise.  The notify interface is called directly on the
// worker: it MUST be callable from any thread of the multithreaded apartment.
//
// Results.  Advise: S_OK once the worker runs; E_FAIL when an event is
// missing; VFW_E_ADVISE_ALREADY_SET while a notify interface is held (playing,
// or stalled after a worker error); E_POINTER for a null notify interface;
// E_UNEXPECTED when the key, the value or
// the file is missing or the file header is wrong; the system error when the
// thread cannot be created.  Unadvise: always S_OK.  Every failure, the
// worker's included, is one entry in the diagnostic log; a malformed record
// (bad marker, row count outside 0-900, a record cut after its marker) also
// gets an entry saying what and where, and ends the worker with E_UNEXPECTED.
//
// Reference counted, free-threaded; IUnknown and IWorldStandardTeletext only.
// Holds a module lock while it exists, so that the proxy does not exit under
// it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <optional>

#include "ComModule.h"
#include "DumpFile.h"
#include "DumpPlayer.h"
#include "SingleInterfaceObject.h"
#include "WorkerSource.h"
#include "lumivbi.h"

class CDumpFileTeletext final : public CSingleInterfaceObject<IWorldStandardTeletext>, private CWorkerSource {
 public:
  // A new source at reference count 1 in *ppSource.
  static HRESULT Create(IWorldStandardTeletext** ppSource) noexcept;

  // IWorldStandardTeletext
  STDMETHODIMP Advise(IWorldStandardTeletextNotify* pNotify) noexcept override;
  STDMETHODIMP Unadvise() noexcept override;

 private:
  CDumpFileTeletext() noexcept = default;
  ~CDumpFileTeletext() override;

  HRESULT WorkerBody() noexcept override;
  // Opens the file named by the registry; false when there is none to open.
  bool OpenDumpFile() noexcept;
  void CloseDumpFile() noexcept;

  ttx::com::CModuleLock m_moduleLock;
  std::FILE* m_file = nullptr;                   // the open dump file, or none
  std::optional<ttx::CStdioByteSource> m_bytes;  // over m_file
  ttx::CDumpPlayer m_player;                     // reading, pacing and the frame buffer
};

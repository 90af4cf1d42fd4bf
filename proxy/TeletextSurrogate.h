// CTeletextSurrogate: the controller of the proxy program.  It registers and
// unregisters the program, starts acquisition (a teletext server of its own
// caching from the packet source the registry selects), publishes the hosted
// server class as its surrogate, and serves until the surrogate is freed.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <string>

#include "ComPtr.h"
#include "Surrogate.h"
#include "lumiserver.h"

class CTeletextSurrogate {
 public:
  explicit CTeletextSurrogate(std::wstring commandLine);
  ~CTeletextSurrogate();
  CTeletextSurrogate(const CTeletextSurrogate&) = delete;
  CTeletextSurrogate& operator=(const CTeletextSurrogate&) = delete;

  // "RegServer" / "UnregServer": the program's AppID keys, its class and
  // type library, and the server class's surrogate settings.  Every step
  // runs whatever the others did; the first failure is the result, which is
  // the program's exit code.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  // Run mode: acquisition, the surrogate, the message loop until the
  // surrogate is freed, then acquisition stopped and the one-second pause.
  void Serve();

  // Acquisition from the packet source the registry selects; on failure it
  // is stopped again and the failure returned (and logged).
  HRESULT Run();
  // Stops the graph and the cache and releases everything Run made.
  void Stop();

 private:
  enum class SurrogateState { Registered, NeedsIdleWatch };

  HRESULT RegisterSurrogate(bool registering);
  SurrogateState PublishHostedClass();
  void RunMessageLoop(SurrogateState state);
  bool HostedServerIdle() const;

  HRESULT StartPlayback();
  HRESULT StartOem();
  HRESULT StartCaptureGraph(BSTR bszVideoDevice);
  HRESULT CreateServer();

  std::wstring m_commandLine;
  std::wstring m_appId;

  ComPtr<ICaptureGraphBuilder2> m_pCaptureGraphBuilder;
  ComPtr<IGraphBuilder> m_pGraphBuilder;
  ComPtr<IMediaControl> m_pMediaControl;
  ComPtr<IBaseFilter> m_pBaseAnalogVideoDecoder;
  ComPtr<IBaseFilter> m_pBaseVBISink;
  ComPtr<ITeletextServer> m_pTeletextServer;
  ComPtr<CSurrogate> m_pSurrogate;
};

// Finds the filter of device category `rclsid` whose friendly name is
// `bszVideoDevice` exactly (the first device when that is empty).
HRESULT GetHardwareFilter(REFCLSID rclsid, IBaseFilter** pBase, BSTR bszVideoDevice);

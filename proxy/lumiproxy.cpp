// lumiproxy: the teletext server's surrogate host.  Started by COM (or by
// hand) it caches teletext from the configured packet source in a server of
// its own and hosts the server class for clients in other processes, so all
// of them share one cache; "/RegServer" and "/UnregServer" register it.
#include <windows.h>

#include "ProxyCommandLine.h"
#include "TeletextSurrogate.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  HRESULT exitCode = S_OK;
  {
    const std::wstring text = commandLine ? commandLine : L"";
    CTeletextSurrogate surrogate(text);
    switch (ttx::proxy::ParseProxyMode(text)) {
      case ttx::proxy::ProxyMode::RegServer:
        exitCode = surrogate.RegisterServer();
        break;
      case ttx::proxy::ProxyMode::UnregServer:
        exitCode = surrogate.UnregisterServer();
        break;
      case ttx::proxy::ProxyMode::Run:
        surrogate.Serve();
        break;
    }
  }
  CoUninitialize();
  return static_cast<int>(exitCode);
}

#include "TeletextSurrogate.h"

#include <comutil.h>

#include <vector>

#include "AcquisitionKey.h"
#include "ComModule.h"
#include "ModuleRegistration.h"
#include "DumpFileTeletext.h"
#include "ExternalTuner.h"
#include "GuardedBlock.h"
#include "ProxyCommandLine.h"
#include "ProxyResources.h"
#include "RegKey.h"
#include "WorldStandardTeletext.h"
#include "lumivbi.h"

namespace {

constexpr char kUnit[] = "TeletextSurrogate";
constexpr wchar_t kProxyAppId[] = L"{C036B3E1-8AA7-4EF1-B5B5-D4CBAC91A38D}";
constexpr UINT kAppIdScript[] = {IDR_APPID};
constexpr UINT kClassScripts[] = {IDR_LUMIPROXY};

// Under Wine the surrogate is never freed by COM (see RunMessageLoop): the
// hosted server counts as idle once no server object but our own has lived
// for this long, polled at the second interval.
constexpr DWORD kIdleMs = 3000;
constexpr DWORD kIdlePollMs = 250;

// The hosted class named by the command line when it is exactly a class
// identifier, else the teletext server's.
CLSID HostedClass(const std::wstring& commandLine) {
  CLSID clsid = CLSID_NULL;
  if (commandLine.empty() || FAILED(IIDFromString(commandLine.c_str(), &clsid))) clsid = CLSID_NULL;
  return clsid == CLSID_NULL ? CLSID_lumiserver : clsid;
}

}  // namespace

CTeletextSurrogate::CTeletextSurrogate(std::wstring commandLine)
    : m_commandLine(std::move(commandLine)), m_appId(kProxyAppId) {}

CTeletextSurrogate::~CTeletextSurrogate() { Stop(); }

// ---- Registration -------------------------------------------------------------

// Each step runs whatever the ones before it did: one key that cannot be
// written takes no other registration with it, and the first failure still
// makes the exit code, so an incomplete registration never reports success.
HRESULT CTeletextSurrogate::RegisterServer() {
  HRESULT hr = ttx::com::RunModuleScripts(kAppIdScript, true);
  const HRESULT classes = ttx::com::RegisterModuleClasses(kClassScripts, LIBID_LUMIPROXYLib, true);
  if (SUCCEEDED(hr)) hr = classes;
  const HRESULT surrogate = RegisterSurrogate(true);
  return SUCCEEDED(hr) ? surrogate : hr;
}

HRESULT CTeletextSurrogate::UnregisterServer() {
  HRESULT hr = RegisterSurrogate(false);
  const HRESULT appId = ttx::com::RunModuleScripts(kAppIdScript, false);
  if (SUCCEEDED(hr)) hr = appId;
  const HRESULT classes = ttx::com::RegisterModuleClasses(kClassScripts, LIBID_LUMIPROXYLib, false);
  return SUCCEEDED(hr) ? classes : hr;
}

HRESULT CTeletextSurrogate::RegisterSurrogate(bool registering) {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    ComPtr<ITeletextServer> pTeletextServer;
    QOR_STEP_HR(block, pTeletextServer.CreateInstance( CLSID_lumiserver ));
    const std::wstring program = ttx::com::ModulePath(nullptr);
    QOR_STEP_WIN32_AS(block, "ttx::com::ModulePath( NULL )", !program.empty());
    // The server gets the short (8.3) form of the path, or the long form
    // when the file system has no short one.
    wchar_t szShortModule[MAX_PATH];
    const DWORD length = GetShortPathNameW(program.c_str(), szShortModule, MAX_PATH);
    if (length >= MAX_PATH) QOR_FAIL(block, E_OUTOFMEMORY);
    const std::wstring module = length == 0 ? program : std::wstring(szShortModule, length);
    const wchar_t* pszModule = module.c_str();
    _bstr_t pszAppId(m_appId.c_str());
    const LONG fRegister = registering ? TRUE : FALSE;
    QOR_STEP_HR(block, pTeletextServer->RegisterSurrogate( _bstr_t( pszModule ), pszAppId, fRegister ));
  });
}

// ---- Run mode -----------------------------------------------------------------

void CTeletextSurrogate::Serve() {
  Run();  // a failure is logged; the process still serves the hosted class
  const SurrogateState state = PublishHostedClass();
  RunMessageLoop(state);
  m_pSurrogate.Release();
  Stop();
  Sleep(1000);
}

CTeletextSurrogate::SurrogateState CTeletextSurrogate::PublishHostedClass() {
  const CLSID clsid = HostedClass(m_commandLine);
  HRESULT registered = E_FAIL;
  CGuardedBlock block(kUnit);
  block.Run([&] {
    QOR_STEP_HR(block, CSurrogate::Create(m_pSurrogate.Receive()));
    registered = CoRegisterSurrogate(m_pSurrogate);
    QOR_STEP_HR_AS(block, "CoRegisterSurrogate( m_pSurrogate )", registered);
  });
  if (!m_pSurrogate) return SurrogateState::Registered;
  // Wine adaptation: without CoRegisterSurrogate, a class object registered
  // with REGCLS_SURROGATE alone serves one client only, and a second client
  // would start a second host with a second cache.
  const bool adaptForWine = registered == E_NOTIMPL;
  if (adaptForWine) m_pSurrogate->SetRegistrationFlags(REGCLS_SURROGATE | REGCLS_MULTI_SEPARATE);
  m_pSurrogate->LoadDllServer(clsid);
  return adaptForWine ? SurrogateState::NeedsIdleWatch : SurrogateState::Registered;
}

void CTeletextSurrogate::RunMessageLoop(SurrogateState state) {
  MSG msg;
  if (state == SurrogateState::Registered) {
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return;
  }
  // Wine adaptation: Wine never calls FreeSurrogate, so the program notices
  // itself when no client holds a server object any more and frees the
  // surrogate as COM would.
  DWORD idleSince = GetTickCount();
  for (;;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdlePollMs, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      DispatchMessageW(&msg);
    }
    if (!HostedServerIdle()) {
      idleSince = GetTickCount();
    } else if (GetTickCount() - idleSince >= kIdleMs) {
      m_pSurrogate->FreeSurrogate();
    }
  }
}

bool CTeletextSurrogate::HostedServerIdle() const {
  const HMODULE server = GetModuleHandleW(L"lumiserver.dll");
  if (!server) return true;  // not loaded: no server object exists
  using ObjectCount = LONG(WINAPI*)();
  const auto count = reinterpret_cast<ObjectCount>(reinterpret_cast<void*>(GetProcAddress(server, "LumiServerObjectCount")));
  if (!count) return false;  // cannot tell: serve until ended from outside
  return count() <= (m_pTeletextServer ? 1 : 0);
}

// ---- Acquisition --------------------------------------------------------------

HRESULT CTeletextSurrogate::Run() {
  ttx::proxy::AcquisitionSettings settings;
  {
    ttx::com::CRegKey key;
    settings.keyOpened = key.Open(HKEY_LOCAL_MACHINE, kAcquisitionKey, KEY_ALL_ACCESS) == ERROR_SUCCESS;
    if (settings.keyOpened) {
      settings.videoDevice = key.ReadString(kVideoDeviceValue).value_or(L"");
      settings.dumpFilePresent = key.HasValue(kDumpFileValue);
      if (settings.dumpFilePresent) settings.recordDump = key.ReadDword(kRecordDumpFileValue);
    }
  }
  HRESULT hr = S_OK;
  switch (ttx::proxy::ChoosePacketSource(settings)) {
    case ttx::proxy::PacketSourceKind::Playback:
      hr = StartPlayback();
      break;
    case ttx::proxy::PacketSourceKind::Oem:
      hr = StartOem();
      break;
    case ttx::proxy::PacketSourceKind::CaptureGraph: {
      _bstr_t bszVideoDevice(settings.videoDevice.c_str());
      hr = StartCaptureGraph(bszVideoDevice);
      break;
    }
  }
  if (FAILED(hr)) Stop();
  return hr;
}

HRESULT CTeletextSurrogate::StartPlayback() {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    ComPtr<IWorldStandardTeletext> pDumpFile;
    ComPtr<ITvTuner> pTuner;
    CDumpFileTeletext::Create(pDumpFile.Receive());
    CExternalTuner::Create(pTuner.Receive());
    QOR_STEP_PTR(block, pDumpFile.Get());
    QOR_STEP_PTR(block, pTuner.Get());
    QOR_STEP_HR(block, m_pTeletextServer.CreateInstance( __uuidof(lumiserver), NULL, CLSCTX_INPROC ));
    m_pTeletextServer->StartCache(pDumpFile, pTuner);
  });
}

HRESULT CTeletextSurrogate::StartOem() {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    ComPtr<IWorldStandardTeletext> pOem;
    CWorldStandardTeletext::Create(pOem.Receive());
    QOR_STEP_PTR(block, pOem.Get());
    QOR_STEP_HR(block, m_pTeletextServer.CreateInstance( __uuidof(lumiserver), NULL, CLSCTX_INPROC ));
    // The library is both the packet source and the tuner.
    m_pTeletextServer->StartCache(pOem, pOem);
  });
}

HRESULT CTeletextSurrogate::StartCaptureGraph(BSTR bszVideoDevice) {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    QOR_STEP_HR_AS(block,
                   "GetHardwareFilter( (REFCLSID)CLSID_VideoInputDeviceCategory, &m_pBaseAnalogVideoDecoder, "
                   "bszVideoDevice )",
                   GetHardwareFilter(CLSID_VideoInputDeviceCategory, m_pBaseAnalogVideoDecoder.Receive(),
                                     bszVideoDevice));
    QOR_STEP_HR(block, m_pCaptureGraphBuilder.CreateInstance( CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC ));
    QOR_STEP_HR(block, m_pGraphBuilder.CreateInstance( CLSID_FilterGraph, NULL, CLSCTX_INPROC ));
    QOR_STEP_HR(block, m_pCaptureGraphBuilder->SetFiltergraph( m_pGraphBuilder ));
    QOR_STEP_HR(block, m_pGraphBuilder->AddFilter( m_pBaseAnalogVideoDecoder, L"Velmor Video Capture" ));
    QOR_STEP_HR(block, m_pBaseVBISink.CreateInstance( __uuidof(VelmorVbiSink), NULL, CLSCTX_INPROC ));
    QOR_STEP_HR(block, m_pGraphBuilder->AddFilter( m_pBaseVBISink, L"Velmor VBI Sink" ));
    {
      ComPtr<IPin> pPinIn;
      ComPtr<IPin> pPinOut;
      QOR_STEP_HR_AS(block, "m_pBaseVBISink->FindPin( L\"Input\", &pPinIn )",
                     m_pBaseVBISink->FindPin(L"Input", pPinIn.Receive()));
      QOR_STEP_HR_AS(block, "m_pBaseAnalogVideoDecoder->FindPin( L\"2\", &pPinOut )",
                     m_pBaseAnalogVideoDecoder->FindPin(L"2", pPinOut.Receive()));
      QOR_STEP_HR(block, m_pGraphBuilder->ConnectDirect( pPinOut, pPinIn, NULL ));
    }
    QOR_STEP_HR(block, m_pTeletextServer.CreateInstance( __uuidof(lumiserver), NULL, CLSCTX_INPROC ));
    ComPtr<ITvTuner> pTuner;
    CExternalTuner::Create(pTuner.Receive());
    QOR_STEP_PTR(block, pTuner.Get());
    m_pTeletextServer->StartCache(m_pBaseVBISink, pTuner);
    pTuner.Release();
    const HRESULT hr = m_pGraphBuilder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(m_pMediaControl.Receive()));
    if (hr != E_NOINTERFACE) QOR_STEP_HR(block, hr);
    // A graph without media control cannot be run: fail rather than call
    // through a null pointer.
    QOR_STEP_PTR(block, m_pMediaControl.Get());
    QOR_STEP_HR(block, m_pMediaControl->Run());
  });
}

void CTeletextSurrogate::Stop() {
  if (m_pMediaControl) {
    m_pMediaControl->Stop();
    m_pMediaControl.Release();
  }
  if (m_pTeletextServer) {
    m_pTeletextServer->StopCache();
    m_pTeletextServer.Release();
  }
  m_pBaseVBISink.Release();
  m_pBaseAnalogVideoDecoder.Release();
  m_pGraphBuilder.Release();
  m_pCaptureGraphBuilder.Release();
}

HRESULT GetHardwareFilter(REFCLSID rclsid, IBaseFilter** pBase, BSTR bszVideoDevice) {
  CGuardedBlock block(kUnit);
  return block.Run([&]() -> HRESULT {
    ComPtr<ICreateDevEnum> pCreateDevEnum;
    QOR_STEP_HR(block, pCreateDevEnum.CreateInstance( CLSID_SystemDeviceEnum ));
    ComPtr<IEnumMoniker> pEnumMoniker;
    QOR_STEP_HR_AS(block, "pCreateDevEnum->CreateClassEnumerator( rclsid, &pEnumMoniker, 0 )",
                   pCreateDevEnum->CreateClassEnumerator(rclsid, pEnumMoniker.Receive(), 0));
    // An empty category succeeds with S_FALSE and no enumerator.
    if (!pEnumMoniker) QOR_FAIL(block, VFW_E_CANNOT_LOAD_SOURCE_FILTER);
    pEnumMoniker->Reset();
    const UINT wantedLength = SysStringLen(bszVideoDevice);
    for (;;) {
      ComPtr<IMoniker> pMoniker;
      if (pEnumMoniker->Next(1, pMoniker.Receive(), nullptr) != S_OK) QOR_FAIL(block, VFW_E_NOT_FOUND);
      ComPtr<IPropertyBag> pBag;
      QOR_STEP_HR_AS(block, "pMoniker->BindToStorage( 0, 0, IID_IPropertyBag, reinterpret_cast<void**>( &pBag ) )",
                     pMoniker->BindToStorage(0, 0, IID_IPropertyBag, reinterpret_cast<void**>(pBag.Receive())));
      VARIANT name;
      VariantInit(&name);
      const bool named = SUCCEEDED(pBag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR;
      const bool wanted = named && (wantedLength == 0 || (SysStringLen(name.bstrVal) == wantedLength &&
                                                          wmemcmp(name.bstrVal, bszVideoDevice, wantedLength) == 0));
      VariantClear(&name);
      if (!wanted) continue;
      QOR_STEP_HR(block, pMoniker->BindToObject( 0, 0, IID_IBaseFilter, reinterpret_cast<void**>( pBase ) ));
      return S_OK;
    }
  });
}

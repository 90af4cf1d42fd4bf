// lumiserver.dll as COM sees it, under Wine: its self-registration (keys,
// values, type library, proxy/stub), creation of its eight classes through
// the registry, the shared engine, aggregation of the server class, the
// built-in proxy/stub across apartments, unloading, RegisterSurrogate, the
// lumiviewSurrogate class and the object count the proxy program reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "HResultAssertions.h"
#include "LumiServerTestSupport.h"
#include "OuterObject.h"
#include "StackObject.h"
#include "TextConversion.h"

namespace {

using ttx::Narrow;
using ttxtest::CLumiServerDll;
using ttxtest::CTestSourceTuner;
using ttxtest::GuidText;
using ttxtest::KeyExists;
using ttxtest::StringValue;
using ttxtest::ValueExists;

// Tests drive the module in two ways: straight through m_dll, which loads it and calls its exports
// (registerServer, unregisterServer, getClassObject, canUnloadNow, objectCount, Create), and
// through COM activation by CLSID, which works only once the registry entries exist. ModuleTest
// enters a multithreaded apartment for each test. RegisteredModuleTest also registers the module
// once for the whole suite and unregisters it afterwards, and each test's SetUp fails if that
// registration failed. The Classes table drives the loops over all classes, pairing each CLSID
// with its interface and with one call whose HRESULT shows which class answered.
constexpr wchar_t kLibId[] = L"{3BAA3119-ECA1-4A32-9A08-595E71AE9DA9}";
// Every interface of the module must name this class as its proxy/stub, and this class's
// InprocServer32 must point back at the module itself.
constexpr wchar_t kProxyClsid[] = L"{1AF9C2F4-BF32-4953-99DD-E1A5D44FD7AE}";
// Key of the server class under HKEY_CLASSES_ROOT; RegisterSurrogate adds or removes an AppID
// value on this key.
constexpr wchar_t kServerClassKey[] = L"CLSID\\{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}";
// AppID the class receives when RegisterSurrogate is given a program name instead of an AppID; its
// key under AppID must exist only in that case.
constexpr wchar_t kServerAppId[] = L"{AE77B7F9-B0F6-49b0-8A82-6044B17E585E}";

// The classes of the module as the registry must describe them, with the
// interface each implements and a call whose result shows the class.
struct ClassCase {
  // Label for SCOPED_TRACE, so that a failure names the class.
  const char* name;
  const CLSID* clsid;
  const wchar_t* progId;  // version-independent
  // Expected default value of the class key, passed to ExpectClassRegistered.
  const wchar_t* display;
  const IID* iid;
  // Called on a pointer obtained for iid, and compared with callResult: the advise classes answer
  // E_NOTIMPL, while the server and surrogate answer S_OK.
  std::function<HRESULT(IUnknown*)> call;
  HRESULT callResult;
};

template <class I>
I* As(IUnknown* unknown) {
  return static_cast<I*>(unknown);
}

// Built once on first use and kept for the process; it has eight entries, one for each interface
// in kInterfaces.
const std::vector<ClassCase>& Classes() {
  static const std::vector<ClassCase> classes = {
      {"lumiserver", &CLSID_lumiserver, L"VelmorTessaline.TeletextServer", L"lumiserver", &IID_ITeletextServer,
       [](IUnknown* o) {
         // Any valid out pointer will do; only the HRESULT is compared.
         short station = 99;
         return As<ITeletextServer>(o)->GetStation(&station);
       },
       S_OK},
      {"HeaderAdvise", &CLSID_HeaderAdvise, L"VelmorTessaline.TeletextHeaderAdvise", L"lumiview HeaderAdvise",
       &IID_IHeaderAdvise, [](IUnknown* o) { return As<IHeaderAdvise>(o)->HeaderChanged(0); }, E_NOTIMPL},
      {"PageAdvise", &CLSID_PageAdvise, L"VelmorTessaline.TeletextPageAdvise", L"lumiview PageAdvise",
       &IID_IPageAdvise, [](IUnknown* o) { return As<IPageAdvise>(o)->SubPageChanged(); }, E_NOTIMPL},
      {"SearchAdvise", &CLSID_SearchAdvise, L"VelmorTessaline.TeletextSearchAdvise", L"lumiview SearchAdvise",
       &IID_ISearchAdvise, [](IUnknown* o) { return As<ISearchAdvise>(o)->FoundPage(0, 1, 0, 0, 0, 1); }, E_NOTIMPL},
      {"StationAdvise", &CLSID_StationAdvise, L"VelmorTessaline.TeletextStationAdvise", L"lumiview StationAdvise",
       &IID_IStationAdvise, [](IUnknown* o) { return As<IStationAdvise>(o)->QueryStationChange(1); }, E_NOTIMPL},
      {"ServiceDataAdvise", &CLSID_ServiceDataAdvise, L"VelmorTessaline.ServiceDataAdvise",
       L"lumiview ServiceDataAdvise", &IID_IServiceDataAdvise,
       [](IUnknown* o) { return As<IServiceDataAdvise>(o)->ServiceDataUpdate(0, 8, 30, 0); }, E_NOTIMPL},
      {"lumiviewSurrogate", &CLSID_lumiviewSurrogate, L"VelmorTessaline.TeletextSurrogate", L"lumiview Surrogate",
       &IID_ITeletextSurrogate, [](IUnknown* o) { return As<ITeletextSurrogate>(o)->RevokeClassObjects(); }, S_OK},
      {"SpecialAdvise", &CLSID_SpecialAdvise, L"VelmorTessaline.SpecialAdvise", L"lumiview SpecialAdvise",
       &IID_ISpecialAdvise, [](IUnknown* o) { return As<ISpecialAdvise>(o)->NewsflashPage(0, 1, 0, 0); }, E_NOTIMPL},
  };
  return classes;
}

// Interfaces whose Interface keys registration must write and removal must delete.
const IID* const kInterfaces[] = {&IID_ITeletextServer, &IID_IHeaderAdvise,    &IID_IPageAdvise,
                                  &IID_ISearchAdvise,    &IID_IStationAdvise,   &IID_IServiceDataAdvise,
                                  &IID_ISpecialAdvise,   &IID_ITeletextSurrogate};

// Returns true when the library can be loaded at version 1.0, LCID 0, through the registry, so it
// turns false once unregistration has removed it. A loaded library is released at once.
bool TypeLibraryRegistered() {
  ITypeLib* library = nullptr;
  GUID libId;
  CLSIDFromString(kLibId, &libId);
  if (FAILED(LoadRegTypeLib(libId, 1, 0, 0, &library))) return false;
  library->Release();
  return true;
}

// Each test loads its own CLumiServerDll and runs in a multithreaded apartment that is entered in
// SetUp and left in TearDown.
class ModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dll.Loaded()) << "lumiserver.dll not found below TTX_TEST_BIN_DIR";
    // S_OK rather than S_FALSE means the thread was not already in an apartment, so each
    // CoInitializeEx pairs with the CoUninitialize in TearDown.
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  CLumiServerDll m_dll;
};

// ---- Registration ---------------------------------------------------------------

TEST_F(ModuleTest, RegistrationWritesEveryClassAndRemovalTakesItAway) {
  // Calls the export directly, so this test does not depend on the suite-level registration of
  // RegisteredModuleTest.
  ASSERT_HR(m_dll.registerServer(), S_OK);
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    // Each class must point at this module's path, use the Free threading model and name the type
    // library.
    ttxtest::ExpectClassRegistered(*c.clsid, c.progId, c.display, m_dll.Path(), L"Free", kLibId);
  }
  for (const IID* iid : kInterfaces) {
    // Every interface key must route marshaling through the module's own proxy/stub class.
    const std::wstring key = L"Interface\\" + GuidText(*iid) + L"\\ProxyStubClsid32";
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, key, nullptr), kProxyClsid) << Narrow(key);
  }
  // The proxy/stub class is served by this same DLL.
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + kProxyClsid + L"\\InprocServer32", nullptr),
            m_dll.Path());
  EXPECT_TRUE(TypeLibraryRegistered());

  ASSERT_HR(m_dll.unregisterServer(), S_OK);
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    ttxtest::ExpectClassRemoved(*c.clsid, c.progId);
  }
  for (const IID* iid : kInterfaces) {
    // The whole Interface key must go, not just its ProxyStubClsid32 subkey.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Interface\\" + GuidText(*iid))) << Narrow(GuidText(*iid));
  }
  // Removal must delete only the module's own class keys.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID")) << "the CLSID root stays";
  EXPECT_FALSE(TypeLibraryRegistered());
}

// The module is unregistered first, so the class is absent whatever earlier tests left behind. The
// surrogate object is created straight from the module, because CoCreateInstance would need the
// registration that was just removed.
TEST_F(ModuleTest, RegisterClassObjectsFailsWhileTheServerIsNotRegistered) {
  ASSERT_HR(m_dll.unregisterServer(), S_OK);
  ComPtr<ITeletextSurrogate> surrogate;
  ASSERT_HR(m_dll.Create(CLSID_lumiviewSurrogate, IID_ITeletextSurrogate, surrogate.Receive()), S_OK);
  // Publishing the server needs its registry entries; without them the call fails and leaves
  // nothing registered.
  EXPECT_HR(surrogate->RegisterClassObjects(CLSCTX_LOCAL_SERVER, 0), REGDB_E_CLASSNOTREG);
  // Revoking when nothing is registered still succeeds.
  EXPECT_HR(surrogate->RevokeClassObjects(), S_OK);
  surrogate.Release();
  // Releasing the surrogate must leave no module lock behind.
  EXPECT_HR(m_dll.canUnloadNow(), S_OK) << "nothing locked by the failed registration";
}

// ---- With the module registered --------------------------------------------------

class RegisteredModuleTest : public ModuleTest {
 protected:
  // Registration runs the registry script engine: COM must be initialised,
  // as regsvr32 does.
  static void SetUpTestSuite() {
    // Uses a separate module instance because m_dll exists only per test. If loading or COM setup
    // fails, s_registered keeps E_FAIL and every test then fails in SetUp.
    CLumiServerDll dll;
    if (!dll.Loaded() || FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    // The result is stored rather than asserted here, so that each test's SetUp reports it.
    s_registered = dll.registerServer();
    CoUninitialize();
  }
  static void TearDownTestSuite() {
    CLumiServerDll dll;
    if (!dll.Loaded() || FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    // Runs only if the module loads; its result is ignored.
    dll.unregisterServer();
    CoUninitialize();
  }
  void SetUp() override {
    ModuleTest::SetUp();
    // Placed after the base SetUp, so the apartment has been entered before a failed registration
    // ends the test.
    ASSERT_HR(s_registered, S_OK) << "DllRegisterServer";
  }

  // Stays E_FAIL until SetUpTestSuite stores the real result; because it is inline, no
  // out-of-class definition is needed.
  static inline HRESULT s_registered = E_FAIL;
};

TEST_F(RegisteredModuleTest, EveryClassIsCreatedThroughTheRegistry) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    // In-process activation through the registry works only if each class's InprocServer32 leads
    // back to this module.
    ASSERT_HR(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid,
                               reinterpret_cast<void**>(object.Receive())),
              S_OK);
    EXPECT_EQ(c.call(object.Get()), c.callResult);

    ComPtr<IUnknown> identity, back;
    // A QueryInterface round trip through the IUnknown identity must return the same pointer that
    // creation returned for this interface.
    ASSERT_HR(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Receive())), S_OK);
    ASSERT_HR(identity->QueryInterface(*c.iid, reinterpret_cast<void**>(back.Receive())), S_OK);
    EXPECT_EQ(back.Get(), object.Get()) << "one interface pointer per interface";
    back.Release();
    ComPtr<IUnknown> other;
    // An interface the class does not implement; PageAdvise is the one class that must be probed
    // with a different IID.
    const IID& otherIid = *c.iid == IID_IPageAdvise ? IID_IHeaderAdvise : IID_IPageAdvise;
    EXPECT_HR(object->QueryInterface(otherIid, reinterpret_cast<void**>(other.Receive())), E_NOINTERFACE);
    // A refused QueryInterface must also set the out pointer to null.
    EXPECT_EQ(other.Get(), nullptr);
    identity.Release();
    // Detach, then Release, so the returned count can be checked: zero shows that the
    // QueryInterface calls above balanced their references and that the object is destroyed.
    EXPECT_EQ(object.Detach()->Release(), 0u);
  }
}

using ttxtest::COuter;

// The stack COuter reports one reference. That count must still be 1 after every refused creation,
// showing that no class kept a reference to the outer object.
TEST_F(RegisteredModuleTest, OnlyTheServerClassCanBeAggregated) {
  COuter outer;
  for (const ClassCase& c : Classes()) {
    // The server class can be aggregated; the next test covers it.
    if (*c.clsid == CLSID_lumiserver) continue;
    SCOPED_TRACE(c.name);
    // A non-null sentinel, so the check below proves that the failed creation wrote null.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_HR(CoCreateInstance(*c.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(outer.Refs(), 1u);
}

TEST_F(RegisteredModuleTest, AggregatedServerDelegatesToItsOuterObject) {
  COuter outer;
  ITeletextServer* refused = reinterpret_cast<ITeletextServer*>(1);
  // When an outer object is given, only IID_IUnknown may be requested. The refused creation must
  // leave no server object alive, as objectCount then shows.
  EXPECT_HR(CoCreateInstance(CLSID_lumiserver, &outer, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(&refused)),
            E_NOINTERFACE)
      << "an aggregated object hands out its inner IUnknown only";
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(m_dll.objectCount(), 0);

  // The inner IUnknown is kept in outer.inner and is released by the test itself at the end.
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  EXPECT_EQ(outer.Refs(), 1u) << "creation takes no reference on the outer object";
  // The aggregated server counts as one server object.
  EXPECT_EQ(m_dll.objectCount(), 1);

  // The inner IUnknown is its own identity and counts the object itself.
  IUnknown* innerAgain = nullptr;
  ASSERT_HR(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerAgain)), S_OK);
  EXPECT_EQ(innerAgain, outer.inner);
  // Release on the inner IUnknown returns the inner count: 1 is left, the reference held in
  // outer.inner.
  EXPECT_EQ(innerAgain->Release(), 1u);
  EXPECT_EQ(outer.Refs(), 1u);

  // Its ITeletextServer belongs to the outer object: counts and identity.
  ITeletextServer* server = nullptr;
  // ITeletextServer obtained through the inner object counts on the outer object, so the outer
  // count goes from 1 to 2.
  ASSERT_HR(outer.inner->QueryInterface(IID_ITeletextServer, reinterpret_cast<void**>(&server)), S_OK);
  EXPECT_EQ(outer.Refs(), 2u);
  IUnknown* identity = nullptr;
  ASSERT_HR(server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  // 3 = the stack reference plus server plus identity.
  EXPECT_EQ(outer.Refs(), 3u);
  identity->Release();
  short station = 99;
  EXPECT_HR(server->GetStation(&station), S_OK);
  EXPECT_EQ(station, -1) << "a new engine has no station";
  // Release on the delegating interface returns the outer count: 3, minus identity at the line
  // above, minus this release, leaves 1.
  EXPECT_EQ(server->Release(), 1u) << "the outer object's count";
  EXPECT_EQ(outer.Refs(), 1u);

  // The last inner reference destroys the server, after which objectCount is 0 and nothing locks
  // the module.
  EXPECT_EQ(outer.inner->Release(), 0u);
  // Cleared because the pointer no longer refers to a live object.
  outer.inner = nullptr;
  EXPECT_EQ(m_dll.objectCount(), 0);
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
}

// Two server objects created separately share one engine: a page cached through the first is read
// through the second. The engine lives until the last server object goes; its end unadvises source
// and tuner, drops their references and releases the module lock.
TEST_F(RegisteredModuleTest, ServerObjectsShareOneEngineThatEndsWithTheLast) {
  CTestSourceTuner source;  // outlives the server objects that cache from it
  ComPtr<ITeletextServer> first, second;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(first.Receive())),
            S_OK);
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(second.Receive())),
            S_OK);
  // The same test object serves as both source and tuner.
  ASSERT_HR(first->StartCache(source.Unknown(), source.Unknown()), S_OK);
  ASSERT_HR(source.Deliver(ttxtest::PageOf(0x23, "SHARED PAGE")), S_OK);
  EXPECT_EQ(ttxtest::RowOneOf(second.Get(), 0x23), ttxtest::Padded("SHARED PAGE")) << "seen by the other object";
  EXPECT_EQ(ttxtest::RowOneOf(first.Get(), 0x23), ttxtest::Padded("SHARED PAGE"));

  // A source that wrongly keeps the notify interface after Unadvise.
  ComPtr<IWorldStandardTeletextNotify> kept = source.notify;
  first.Release();
  EXPECT_EQ(source.sourceUnadvises, 0) << "the engine lives while a server object does";
  second.Release();
  EXPECT_GE(source.sourceUnadvises, 1) << "the engine's end stops caching";
  EXPECT_EQ(source.tunerUnadvises, 1);
  EXPECT_EQ(source.Refs(), 1u) << "source and tuner released";
  EXPECT_HR(m_dll.canUnloadNow(), S_OK) << "the engine's module lock is gone";
  // One 42-byte frame of zeros, sent with a count of 1.
  BYTE frame[1][42] = {};
  EXPECT_HR(kept->TeletextData(1, frame, ST_OK), S_OK) << "a late frame reaches nothing";
  kept.Release();

  ComPtr<ITeletextServer> third;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(third.Receive())),
            S_OK);
  // The expected text is RowOneOf's rendering of an HRESULT of 1 (S_FALSE) in place of a row,
  // showing that page 0x23 is no longer cached.
  EXPECT_EQ(ttxtest::RowOneOf(third.Get(), 0x23), "<hr 0x00000001>") << "a new engine starts empty";
}

TEST_F(RegisteredModuleTest, CanUnloadOnlyWhenNothingIsAlive) {
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
  // Each live object of any class locks the module and unlocks it when released, so canUnloadNow
  // goes S_OK, then S_FALSE, then S_OK for each class.
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    ASSERT_HR(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(object.Receive())),
              S_OK);
    EXPECT_HR(m_dll.canUnloadNow(), S_FALSE);
    object.Release();
    EXPECT_HR(m_dll.canUnloadNow(), S_OK);
  }
  ComPtr<IClassFactory> factory;
  // Class objects come straight from getClassObject. Holding one does not lock the module, but
  // LockServer(TRUE) does, and that lock outlives the factory until LockServer(FALSE) on a fresh
  // class object balances it.
  ASSERT_HR(m_dll.getClassObject(CLSID_PageAdvise, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())),
            S_OK);
  EXPECT_HR(m_dll.canUnloadNow(), S_OK) << "a class object alone does not lock";
  EXPECT_HR(factory->LockServer(TRUE), S_OK);
  factory.Release();
  EXPECT_HR(m_dll.canUnloadNow(), S_FALSE) << "LockServer(TRUE) outlives the class object";
  ASSERT_HR(m_dll.getClassObject(CLSID_PageAdvise, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())),
            S_OK);
  EXPECT_HR(factory->LockServer(FALSE), S_OK);
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
}

// objectCount counts live server objects only, whether created through COM or through the module's
// Create. A server object leaves the count when its last reference goes, not when one holder lets
// go.
TEST_F(RegisteredModuleTest, ObjectCountFollowsServerObjects) {
  EXPECT_EQ(m_dll.objectCount(), 0);
  ComPtr<ITeletextServer> a, b;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(a.Receive())),
            S_OK);
  EXPECT_EQ(m_dll.objectCount(), 1);
  ASSERT_HR(m_dll.Create(CLSID_lumiserver, IID_ITeletextServer, b.Receive()), S_OK);
  EXPECT_EQ(m_dll.objectCount(), 2);
  ComPtr<IPageAdvise> sink;
  ASSERT_HR(m_dll.Create(CLSID_PageAdvise, IID_IPageAdvise, sink.Receive()), S_OK);
  EXPECT_EQ(m_dll.objectCount(), 2) << "other classes do not count";
  ComPtr<ITeletextServer> copy = a;
  a.Release();
  EXPECT_EQ(m_dll.objectCount(), 2) << "still referenced";
  copy.Release();
  EXPECT_EQ(m_dll.objectCount(), 1);
  b.Release();
  EXPECT_EQ(m_dll.objectCount(), 0);
}

// A header sink living in a single-threaded apartment.
class CApartmentHeaderSink final : public ttxtest::CStackObject<IHeaderAdvise> {
 public:
  // Accepts every header notification; the test checks only that the server released its reference
  // to this sink.
  STDMETHODIMP HeaderChanged(DWORD) noexcept override { return S_OK; }
};

// What the single-threaded apartment saw; checked on the test's thread
// (googletest's assertions are not thread-safe in this build).
struct ApartmentResults {
  // Every result starts as E_FAIL, so a step the thread never reached reads as failed.
  HRESULT init = E_FAIL, unmarshal = E_FAIL, page = E_FAIL, name = E_FAIL, advise = E_FAIL, unadvise = E_FAIL;
  bool isProxy = false;
  std::string row;
  std::wstring stationName;
  DWORD cookie = 0, cookieAfter = 0;
  // 99 so that an unset value cannot pass the check for 1.
  ULONG sinkRefsAfter = 99;
};

TEST_F(RegisteredModuleTest, TheProxyStubCarriesCallsFromAnotherApartment) {
  CTestSourceTuner source;  // outlives the server object that caches from it
  ComPtr<ITeletextServer> server;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(server.Receive())),
            S_OK);
  ASSERT_HR(server->StartCache(source.Unknown(), source.Unknown()), S_OK);
  ASSERT_HR(source.Deliver(ttxtest::PageOf(0x45, "ACROSS APARTMENTS")), S_OK);

  IStream* stream = nullptr;
  // Marshals the server for another apartment; the thread consumes and releases the stream through
  // CoGetInterfaceAndReleaseStream.
  ASSERT_HR(CoMarshalInterThreadInterfaceInStream(IID_ITeletextServer, server.Get(), &stream), S_OK);
  ApartmentResults r;
  CApartmentHeaderSink sink;  // used in the apartment only; checked here when it goes
  // A single-threaded apartment on its own thread. Its results go into r and are checked only
  // after join, never asserted in the thread.
  std::thread apartment([&] {
    r.init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITeletextServer* proxy = nullptr;
    r.unmarshal = CoGetInterfaceAndReleaseStream(stream, IID_ITeletextServer, reinterpret_cast<void**>(&proxy));
    if (proxy) {
      // A proxy is a different pointer from the object itself.
      r.isProxy = proxy != server.Get();
      TELETEXT_PAGE page;
      BYTE subPage = 0;
      // The whole TELETEXT_PAGE record travels back through the proxy/stub; its first display row
      // must hold the delivered text.
      r.page = proxy->GetTeletextPage(0, 1, 0x45, &subPage, &page, -1);
      if (r.page == S_OK) r.row = ttxtest::RowText(page.Display[0]);
      BSTR name = nullptr;
      r.name = proxy->GetStationName(0, &name);
      // name stays null if the call fails, and SysFreeString accepts null.
      if (name) r.stationName = name;
      SysFreeString(name);
      // The sink lives in this STA, so the server in the other apartment receives and holds a
      // proxy to it.
      r.advise = proxy->AdviseHeader(0, 1, &r.cookie, &sink);
      // UnAdviseHeader overwrites the cookie it is given, so a copy keeps the original value for
      // the check.
      r.cookieAfter = r.cookie;
      r.unadvise = proxy->UnAdviseHeader(&r.cookieAfter);
      // Read after unadvising: 1 means only the sink's own reference remains.
      r.sinkRefsAfter = sink.Refs();
      proxy->Release();
    }
    CoUninitialize();
  });
  // Joining before any check means r is read only after the thread is finished with it.
  apartment.join();

  EXPECT_HR(r.init, S_OK);
  ASSERT_HR(r.unmarshal, S_OK);
  EXPECT_TRUE(r.isProxy) << "the other apartment gets a proxy, not the object";
  EXPECT_HR(r.page, S_OK);
  EXPECT_EQ(r.row, ttxtest::Padded("ACROSS APARTMENTS")) << "the page record crossed whole";
  EXPECT_HR(r.name, S_OK);
  EXPECT_EQ(r.stationName, L"TEST");
  EXPECT_HR(r.advise, S_OK) << "the sink is reached through its own proxy";
  // The first header registration of a new engine gets cookie 0.
  EXPECT_EQ(r.cookie, 0u);
  EXPECT_HR(r.unadvise, S_OK);
  // Unadvising sets the caller's cookie to 0xFFFFFFFF.
  EXPECT_EQ(r.cookieAfter, 0xFFFFFFFFu);
  EXPECT_EQ(r.sinkRefsAfter, 1u) << "the server let go of the sink";
}

// ---- RegisterSurrogate -------------------------------------------------------------

TEST_F(RegisteredModuleTest, RegisterSurrogateWithAnAppIdSetsOnlyTheClassValue) {
  ComPtr<ITeletextServer> server;
  ASSERT_HR(m_dll.Create(CLSID_lumiserver, IID_ITeletextServer, server.Receive()), S_OK);
  const std::wstring appId = L"{C036B3E1-8AA7-4EF1-B5B5-D4CBAC91A38D}";
  // The path contains spaces and a quote, and must pass through unchanged.
  BSTR module = SysAllocString(L"C:\\Program Files\\Velmor's\\lumiproxy.exe");
  BSTR appIdText = SysAllocString(appId.c_str());

  // A braced GUID as the name is written as the class's AppID value as it stands; no key for
  // kServerAppId is created.
  EXPECT_HR(server->RegisterSurrogate(module, appIdText, TRUE), S_OK);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID"), appId);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::wstring(L"AppID\\") + kServerAppId)) << "script 108 not run";
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kServerClassKey + std::wstring(L"\\InprocServer32"), nullptr),
            m_dll.Path())
      << "the class registration is untouched";

  // FALSE removes only the AppID value; the class key and its InprocServer32 stay.
  EXPECT_HR(server->RegisterSurrogate(module, appIdText, FALSE), S_OK);
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kServerClassKey + std::wstring(L"\\InprocServer32")));
  SysFreeString(module);
  SysFreeString(appIdText);
}

// A name that is not an AppID is taken as a program. The class gets kServerAppId, that AppID key
// gets the default value Teletext Server, and an AppID key named after the program links back to
// it through AppID and DllSurrogate values.
TEST_F(RegisteredModuleTest, RegisterSurrogateWithAProgramWritesItsAppIdKeys) {
  ComPtr<ITeletextServer> server;
  ASSERT_HR(m_dll.Create(CLSID_lumiserver, IID_ITeletextServer, server.Receive()), S_OK);
  // A quote in the name must survive the script.
  const std::wstring program = L"Velmor's lumiproxy.exe";
  const std::wstring programKey = L"AppID\\" + program;
  const std::wstring appIdKey = std::wstring(L"AppID\\") + kServerAppId;
  BSTR module = SysAllocString(L"C:\\lumiproxy.exe");
  BSTR programText = SysAllocString(program.c_str());

  EXPECT_HR(server->RegisterSurrogate(module, programText, TRUE), S_OK);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID"), kServerAppId);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, appIdKey, nullptr), L"Teletext Server");
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, programKey, L"AppID"), kServerAppId);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, programKey, L"DllSurrogate"), program);

  // Unregistering removes the class value and both AppID keys it created.
  EXPECT_HR(server->RegisterSurrogate(module, programText, FALSE), S_OK);
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, appIdKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, programKey));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"AppID")) << "the AppID root stays";
  SysFreeString(module);
  SysFreeString(programText);
}

TEST_F(RegisteredModuleTest, RegisterSurrogateRefusesAnEmptyName) {
  ComPtr<ITeletextServer> server;
  ASSERT_HR(m_dll.Create(CLSID_lumiserver, IID_ITeletextServer, server.Receive()), S_OK);
  BSTR module = SysAllocString(L"C:\\lumiproxy.exe");
  BSTR empty = SysAllocString(L"");
  // The cast gives the initializer list a single element type.
  for (BSTR name : {empty, static_cast<BSTR>(nullptr)}) {
    for (LONG doRegister : {TRUE, FALSE}) {
      // Both the empty and the null name are refused in both directions.
      EXPECT_HR(server->RegisterSurrogate(module, name, doRegister), E_INVALIDARG);
    }
  }
  // Checks that the refused calls wrote nothing.
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, L"AppID", L"DllSurrogate"));
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID"));
  SysFreeString(module);
  // Only the allocated empty string needs freeing; the null entry needs none.
  SysFreeString(empty);
}

// ---- lumiviewSurrogate ---------------------------------------------------------------

TEST_F(RegisteredModuleTest, RegisterClassObjectsPublishesTheServerUntilRevoked) {
  ComPtr<ITeletextSurrogate> surrogate;
  ASSERT_HR(CoCreateInstance(CLSID_lumiviewSurrogate, nullptr, CLSCTX_INPROC_SERVER, IID_ITeletextSurrogate,
                             reinterpret_cast<void**>(surrogate.Receive())),
            S_OK);
  // Publishes the server's class object for local activation. While it stays registered, a second
  // call is refused with CO_E_OBJISREG.
  ASSERT_HR(surrogate->RegisterClassObjects(CLSCTX_LOCAL_SERVER, 0), S_OK);
  EXPECT_HR(surrogate->RegisterClassObjects(CLSCTX_LOCAL_SERVER, 0), CO_E_OBJISREG) << "one registration at a time";

  // The registered class object is found for local activation in this process.
  ComPtr<IClassFactory> published;
  // CoGetClassObject with CLSCTX_LOCAL_SERVER finds the class object registered in this process,
  // and creates server objects through it.
  ASSERT_HR(CoGetClassObject(CLSID_lumiserver, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(published.Receive())),
            S_OK);
  ComPtr<ITeletextServer> server;
  EXPECT_HR(published->CreateInstance(nullptr, IID_ITeletextServer, reinterpret_cast<void**>(server.Receive())),
            S_OK);
  server.Release();
  published.Release();

  EXPECT_HR(surrogate->RevokeClassObjects(), S_OK);
  EXPECT_HR(surrogate->RevokeClassObjects(), S_OK) << "the second revocation does nothing";
  // Zero shows that the surrogate keeps no extra reference once revoked.
  EXPECT_EQ(surrogate.Detach()->Release(), 0u);
  EXPECT_HR(m_dll.canUnloadNow(), S_OK) << "the class object's lock went with the registration";
}

// A registration holds a module lock. Releasing the surrogate without calling RevokeClassObjects
// must revoke that registration and drop the lock.
TEST_F(RegisteredModuleTest, DestroyingTheSurrogateObjectRevokesItsRegistration) {
  ComPtr<ITeletextSurrogate> surrogate;
  ASSERT_HR(m_dll.Create(CLSID_lumiviewSurrogate, IID_ITeletextSurrogate, surrogate.Receive()), S_OK);
  ASSERT_HR(surrogate->RegisterClassObjects(CLSCTX_INPROC_SERVER, 0), S_OK);
  EXPECT_HR(m_dll.canUnloadNow(), S_FALSE);
  surrogate.Release();
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
}

}  // namespace

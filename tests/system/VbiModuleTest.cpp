// lumivbi.ax as COM and DirectShow see it, under Wine: its self-registration
// (the proxy/stub of the source interfaces, the filter's class key and its
// DirectShow entry, the two classes with their ProgIDs, the type library),
// creation of its three classes, aggregation and unloading.
#include <windows.h>
#include <dshow.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaptureDevices.h"
#include "HResultAssertions.h"
#include "ModuleDll.h"
#include "OuterObject.h"
#include "TextConversion.h"
#include "lumivbi.h"

namespace {

using ttxtest::CModuleDll;
using ttxtest::GuidText;
using ttxtest::KeyExists;
using ttxtest::StringValue;

// The type library's id, handed to ExpectClassRegistered for each class in kClasses.
constexpr wchar_t kLibId[] = L"{2D9CC02F-33D8-48FB-982A-5776EF4900E6}";
// The one proxy/stub class that registration must name under ProxyStubClsid32 for both source
// interfaces.
constexpr wchar_t kProxyClsid[] = L"{8141A386-3BEB-496B-9843-C72D589D9B54}";
// The filter's class key under HKEY_CLASSES_ROOT: its default value must be the display name, and
// its InprocServer32 subkey must hold the module path and "Both" threading.
constexpr wchar_t kFilterClassKey[] = L"CLSID\\{370A1D5C-DDEB-418C-81CD-189E0D4FA443}";

// One COM class besides the filter, with what registration must write for it; `name` only labels
// the trace.
struct ClassCase {
  const char* name;
  const CLSID* clsid;
  const wchar_t* progId;  // version-independent
  const wchar_t* display;
};

// Both halves of the registration test walk this table; the filter is checked apart from it,
// through its class key, its category entry and the mapper.
const ClassCase kClasses[] = {
    {"Bt8x8 source", &CLSID_VelmorBt8x8WorldStandardTeletext, L"VelmorTessaline.WorldStandardTeletext",
     L"Velmor WorldStandardTeletext"},
    {"do-nothing notify", &CLSID_WorldStandardTeletextNotify, L"VelmorTessaline.WorldStandardTeletextNotify",
     L"Velmor WorldStandardTeletextNotify"},
};

bool Listed(const std::vector<std::wstring>& names, const wchar_t* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A string that CLSIDFromString cannot parse counts as no match, so `read` is never compared while
// unset.
bool IsClsid(const wchar_t* text, REFCLSID clsid) {
  CLSID read;
  return SUCCEEDED(CLSIDFromString(text, &read)) && read == clsid;
}

// Whether the filter mapper offers `clsid` among the filters of at least
// normal merit with an input pin for VBI of any subtype, as a graph looking
// for a VBI renderer asks.  (The mapper searches only categories of at
// least the asked merit, and the one of registered filters has normal
// merit, so a preferred filter is found by asking for normal.)
bool MatchedAsVbiInput(REFCLSID clsid) {
  // A mapper that cannot be created, or a failed search, reads as "not offered".
  ComPtr<IFilterMapper2> mapper;
  if (FAILED(mapper.CreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER))) return false;
  // One major type and subtype pair; GUID_NULL as the subtype matches any subtype.
  const GUID inputTypes[2] = {KSDATAFORMAT_TYPE_VBI, GUID_NULL};
  ComPtr<IEnumMoniker> monikers;
  // Exact match, at least MERIT_NORMAL, an input pin with the one pair above, no medium or pin
  // category, no rendering, no output pin required.
  if (FAILED(mapper->EnumMatchingFilters(monikers.Receive(), 0, TRUE, MERIT_NORMAL, TRUE, 1, inputTypes, nullptr,
                                         nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr))) {
    return false;
  }
  ComPtr<IMoniker> moniker;
  // Each match is identified by the "CLSID" string in its property bag, compared as a parsed GUID
  // so the text's letter case does not matter.
  while (monikers->Next(1, moniker.Receive(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    VARIANT value;
    VariantInit(&value);
    const bool ours =
        SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(bag.Receive()))) &&
        SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR && IsClsid(value.bstrVal, clsid);
    // Frees the BSTR before any early return.
    VariantClear(&value);
    if (ours) return true;
    // Emptied before Next fills it again.
    moniker.Release();
  }
  return false;
}

class VbiModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    // A missing module stops the test before COM is initialized.
    ASSERT_TRUE(m_dll.Loaded()) << "lumivbi.ax not found below TTX_TEST_BIN_DIR";
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // Registration, class objects and canUnloadNow are called on this loaded module directly.
  CModuleDll m_dll{L"vbisink\\module\\lumivbi.ax"};
};

TEST_F(VbiModuleTest, RegistrationWritesEveryGroupAndRemovalTakesItAway) {
  // A failed registration ends the test before any group is checked.
  ASSERT_HR(m_dll.registerServer(), S_OK);
  for (const IID* iid : {&IID_IWorldStandardTeletextNotify, &IID_IWorldStandardTeletext}) {
    const std::wstring key = L"Interface\\" + GuidText(*iid) + L"\\ProxyStubClsid32";
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, key, nullptr), kProxyClsid) << ttx::Narrow(key);
  }
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kFilterClassKey, nullptr), L"Velmor VBI Sink");
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::wstring(kFilterClassKey) + L"\\InprocServer32", nullptr),
            m_dll.Path());
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::wstring(kFilterClassKey) + L"\\InprocServer32", L"ThreadingModel"),
            L"Both");
  // Two DirectShow views of the filter: its friendly name in the legacy filter category, and the
  // mapper's search by input type.
  EXPECT_TRUE(Listed(ttxtest::FriendlyNamesIn(CLSID_LegacyAmFilterCategory), L"Velmor VBI Sink"));
  EXPECT_TRUE(MatchedAsVbiInput(CLSID_VelmorVbiSink));
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    ttxtest::ExpectClassRegistered(*c.clsid, c.progId, c.display, m_dll.Path(), L"Both", kLibId);
  }
  ComPtr<ITypeLib> library;
  // Version 1.0, neutral locale.
  EXPECT_HR(LoadRegTypeLib(LIBID_VELMORVBISINKLib, 1, 0, 0, library.Receive()), S_OK);
  // Released so the module's type library is not held while it is unregistered.
  library.Release();

  ASSERT_HR(m_dll.unregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kFilterClassKey));
  EXPECT_FALSE(Listed(ttxtest::FriendlyNamesIn(CLSID_LegacyAmFilterCategory), L"Velmor VBI Sink"));
  EXPECT_FALSE(MatchedAsVbiInput(CLSID_VelmorVbiSink));
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    ttxtest::ExpectClassRemoved(*c.clsid, c.progId);
  }
  // Any failure passes; only success would mean the library stayed registered.
  EXPECT_NE(LoadRegTypeLib(LIBID_VELMORVBISINKLib, 1, 0, 0, library.Receive()), S_OK);
  // Removal with nothing left to remove must still return S_OK.
  EXPECT_HR(m_dll.unregisterServer(), S_OK) << "removing twice";
}

// Registers the module before each test, so the classes are found through the registry, and
// unregisters it afterwards.
class RegisteredVbiModuleTest : public VbiModuleTest {
 protected:
  void SetUp() override {
    VbiModuleTest::SetUp();
    ASSERT_HR(m_dll.registerServer(), S_OK);
  }
  void TearDown() override {
    // The result is ignored, so a test that already failed adds no second failure here.
    m_dll.unregisterServer();
    VbiModuleTest::TearDown();
  }
};

TEST_F(RegisteredVbiModuleTest, EveryClassIsCreatedThroughTheRegistry) {
  ComPtr<IBaseFilter> filter;
  ASSERT_HR(filter.CreateInstance(CLSID_VelmorVbiSink, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IPin> input;
  // The filter both has a pin named "Input" and answers for the source interface itself.
  EXPECT_HR(filter->FindPin(L"Input", input.Receive()), S_OK);
  ComPtr<IWorldStandardTeletext> filterSource;
  EXPECT_HR(filter->QueryInterface(IID_IWorldStandardTeletext, reinterpret_cast<void**>(filterSource.Receive())), S_OK);

  // No Bt8x8 VBI driver exists here: the source is created, but cannot start.
  ComPtr<IWorldStandardTeletext> bt8x8;
  ASSERT_HR(bt8x8.CreateInstance(CLSID_VelmorBt8x8WorldStandardTeletext, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IWorldStandardTeletextNotify> notify;
  ASSERT_HR(notify.CreateInstance(CLSID_WorldStandardTeletextNotify, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  EXPECT_HR(bt8x8->Advise(notify), E_FAIL);
  // Unadvise succeeds even after Advise failed and nothing is advised.
  EXPECT_HR(bt8x8->Unadvise(), S_OK);

  // One packet row of 42 bytes; the notify class answers E_NOTIMPL both for data rows and for a
  // channel change with no rows.
  BYTE frame[1][42] = {};
  EXPECT_HR(notify->TeletextData(1, frame, ST_OK), E_NOTIMPL);
  EXPECT_HR(notify->TeletextData(0, nullptr, ST_CHANNEL_CHANGE), E_NOTIMPL);
}

using ttxtest::COuter;

TEST_F(RegisteredVbiModuleTest, EveryClassCanBeAggregated) {
  // Each class with one interface that it must expose while aggregated.
  const struct {
    const char* name;
    const CLSID* clsid;
    const IID* iid;
  } cases[] = {
      {"filter", &CLSID_VelmorVbiSink, &IID_IBaseFilter},
      {"Bt8x8 source", &CLSID_VelmorBt8x8WorldStandardTeletext, &IID_IWorldStandardTeletext},
      {"do-nothing notify", &CLSID_WorldStandardTeletextNotify, &IID_IWorldStandardTeletextNotify},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COuter outer;
    IUnknown* inner = nullptr;
    // Aggregation asks for IID_IUnknown, so `inner` is the object's own unknown, whose count keeps
    // it alive.
    ASSERT_HR(CoCreateInstance(*c.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    EXPECT_EQ(outer.Refs(), 1u) << "creation takes no reference on the outer object";
    IUnknown* object = nullptr;
    // An interface obtained through the inner unknown counts its reference on the outer object,
    // taking it from 1 to 2.
    ASSERT_HR(inner->QueryInterface(*c.iid, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(outer.Refs(), 2u) << "the interface counts on the outer object";
    IUnknown* identity = nullptr;
    ASSERT_HR(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // IUnknown asked through any interface of the inner object must give the outer object.
    EXPECT_EQ(identity, &outer);
    identity->Release();
    object->Release();
    EXPECT_EQ(outer.Refs(), 1u);
    EXPECT_HR(m_dll.canUnloadNow(), S_FALSE) << "a live object locks the module";
    // Releasing the inner unknown destroys the object, after which nothing holds the module.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_HR(m_dll.canUnloadNow(), S_OK);
  }
}

TEST_F(RegisteredVbiModuleTest, ClassObjectsLockOnlyThroughLockServer) {
  ComPtr<IClassFactory> factory;
  ASSERT_HR(m_dll.getClassObject(CLSID_WorldStandardTeletextNotify, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.Receive())),
            S_OK);
  // Holding a class factory alone does not keep the module loaded.
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
  EXPECT_HR(factory->LockServer(TRUE), S_OK);
  EXPECT_HR(m_dll.canUnloadNow(), S_FALSE);
  EXPECT_HR(factory->LockServer(FALSE), S_OK);
  EXPECT_HR(m_dll.canUnloadNow(), S_OK);
  // A nonzero value, so the check below sees getClassObject clear the out pointer when it fails.
  void* none = reinterpret_cast<void*>(1);
  // The dump-file source class is not served by this module.
  EXPECT_HR(m_dll.getClassObject(CLSID_VelmorDumpFileWorldStandardTeletext, IID_IClassFactory, &none),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

// The type libraries as clients see them: loaded by the system's OLE
// automation runtime, each must carry the contracted identifiers, interface
// slot order, parameter names, coclasses and the page record layout.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HResultAssertions.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "lumiproxy.h"
#include "lumiserver.h"
#include "lumivbi.h"

namespace {

using ttx::Narrow;
using ttx::Widen;

// StringFromGUID2 writes the braced, upper-case form of 38 characters plus a terminator, which
// fits in 40 and matches how the tables spell identifiers.
std::string GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return Narrow(text);
}

// A parse failure is recorded as a non-fatal failure and the GUID stays value-initialised, so the
// lookup that follows fails as well.
GUID Guid(const char* text) {
  GUID guid{};
  EXPECT_HR(CLSIDFromString(Widen(text).c_str(), &guid), S_OK) << text;
  return guid;
}

// Holds a loaded type library; the path comes from the build tree.
class TypeLibrary {
 public:
  // The file is looked up under TTX_TEST_BIN_DIR or, without it, the current directory;
  // REGKIND_NONE loads the library without registering it.
  explicit TypeLibrary(const char* file) {
    const char* bin = std::getenv("TTX_TEST_BIN_DIR");
    const std::string path = std::string(bin ? bin : ".") + "/interfaces/" + file;
    // A failed load is kept in m_hr instead of throwing, so each test checks Result() before using
    // Get().
    m_hr = LoadTypeLibEx(Widen(path).c_str(), REGKIND_NONE, &m_lib);
  }
  // m_lib stays null when loading failed, so there is nothing to release.
  ~TypeLibrary() {
    if (m_lib) m_lib->Release();
  }
  // A copy would release the same ITypeLib twice.
  TypeLibrary(const TypeLibrary&) = delete;
  TypeLibrary& operator=(const TypeLibrary&) = delete;

  HRESULT Result() const { return m_hr; }
  ITypeLib* Get() const { return m_lib; }

 private:
  ITypeLib* m_lib = nullptr;
  HRESULT m_hr = E_FAIL;
};

// ---- Library attributes ------------------------------------------------------

struct LibraryCase {
  const char* file;
  const char* name;
  const char* libid;
  const char* help;
};

class LibraryAttributes : public testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryAttributes, IdentifierVersionAndHelpString) {
  const LibraryCase& c = GetParam();
  TypeLibrary lib(c.file);
  ASSERT_HR(lib.Result(), S_OK) << "LoadTypeLibEx " << c.file;
  TLIBATTR* attr = nullptr;
  ASSERT_HR(lib.Get()->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(GuidText(attr->guid), c.libid);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib.Get()->ReleaseTLibAttr(attr);
  BSTR name = nullptr, help = nullptr;
  // Index -1 asks for the documentation of the library itself rather than of one of its types.
  ASSERT_HR(lib.Get()->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), c.name);
  EXPECT_EQ(Narrow(help), c.help);
  SysFreeString(name);
  SysFreeString(help);
}

const LibraryCase kLibraries[] = {
    {"lumiserver.tlb", "LUMISERVERLib", "{3BAA3119-ECA1-4A32-9A08-595E71AE9DA9}", "lumiserver 1.0 Type Library"},
    {"lumivbi.tlb", "VELMORVBISINKLib", "{2D9CC02F-33D8-48FB-982A-5776EF4900E6}", "Velmor VBI Sink 1.0 Type Library"},
    {"lumiproxy.tlb", "LUMIPROXYLib", "{7CF251D8-9CF8-4CF6-8BFB-23B9D59AA88D}", "lumiproxy 1.0 Type Library"},
};

// Each instance is named after the library name in its case.
INSTANTIATE_TEST_SUITE_P(TypeLibraries, LibraryAttributes, testing::ValuesIn(kLibraries),
                         [](const testing::TestParamInfo<LibraryCase>& param) { return std::string(param.param.name); });

// ---- Interfaces: slot order and parameters -----------------------------------

struct Method {
  const char* name;
  std::vector<const char*> params;
};

struct InterfaceCase {
  const char* file;
  const char* name;
  const char* iid;
  std::vector<Method> methods;
};

class InterfaceLayout : public testing::TestWithParam<InterfaceCase> {};

// Checks that each interface has exactly one base, that the base is IUnknown, and that each method
// sits in its contracted slot with its contracted parameter names.
TEST_P(InterfaceLayout, DerivesFromIUnknownWithMethodsInSlotOrder) {
  const InterfaceCase& c = GetParam();
  TypeLibrary lib(c.file);
  ASSERT_HR(lib.Result(), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_HR(lib.Get()->GetTypeInfoOfGuid(Guid(c.iid), &info), S_OK) << c.name << " not in " << c.file;
  TYPEATTR* attr = nullptr;
  ASSERT_HR(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attr->cImplTypes, 1);
  // ASSERT rather than EXPECT, so the loop below never indexes past the expected method list.
  ASSERT_EQ(attr->cFuncs, static_cast<WORD>(c.methods.size()));
  const WORD funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);

  BSTR name = nullptr;
  // MEMBERID_NIL asks for the name of the type itself.
  ASSERT_HR(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), c.name);
  SysFreeString(name);

  HREFTYPE baseRef = 0;
  ITypeInfo* base = nullptr;
  ASSERT_HR(info->GetRefTypeOfImplType(0, &baseRef), S_OK);
  ASSERT_HR(info->GetRefTypeInfo(baseRef, &base), S_OK);
  ASSERT_HR(base->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), "IUnknown");
  SysFreeString(name);
  base->Release();

  for (WORD i = 0; i < funcs; ++i) {
    const Method& expected = c.methods[i];
    SCOPED_TRACE(testing::Message() << c.name << "::" << expected.name);
    FUNCDESC* func = nullptr;
    ASSERT_HR(info->GetFuncDesc(i, &func), S_OK);
    // The first three slots belong to QueryInterface, AddRef and Release, so method i sits at (3 +
    // i) pointers: the first method is at offset 12 on 32-bit and at 24 on 64-bit.
    EXPECT_EQ(func->oVft, static_cast<SHORT>((3 + i) * sizeof(void*))) << "slot";
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_HRESULT);
    BSTR names[16] = {};
    UINT count = 0;
    // names[0] is the method's name and the parameters follow, so count must be the parameter
    // count plus one; 16 bounds the longest list.
    ASSERT_HR(info->GetNames(func->memid, names, 16, &count), S_OK);
    ASSERT_EQ(count, expected.params.size() + 1);
    EXPECT_EQ(Narrow(names[0]), expected.name);
    for (UINT p = 1; p < count; ++p) EXPECT_EQ(Narrow(names[p]), expected.params[p - 1]) << "parameter " << p;
    for (UINT p = 0; p < count; ++p) SysFreeString(names[p]);
    info->ReleaseFuncDesc(func);
  }
  info->Release();
}

// ITeletextProxy has an empty list, which checks that it declares no methods beyond IUnknown.
const InterfaceCase kInterfaces[] = {
    {"lumiserver.tlb", "ITeletextServer", "{1AF9C2F4-BF32-4953-99DD-E1A5D44FD7AE}",
     {{"GetTeletextPage", {"Channel", "Magazine", "Page", "SubPage", "p", "fRevBias"}},
      {"GetHeaderRow", {"Channel", "Magazine", "Row"}},
      {"GetNumStations", {"pNumStations"}},
      {"GetStationName", {"Station", "p"}},
      {"SetStation", {"Station"}},
      {"AdvisePage", {"Channel", "Magazine", "Page", "SubPage", "pdwConnection", "pUnk"}},
      {"UnAdvisePage", {"pdwConnection"}},
      {"AdviseHeader", {"Channel", "Magazine", "pdwConnection", "pUnk"}},
      {"UnAdviseHeader", {"pdwConnection"}},
      {"AdviseStation", {"pdwConnection", "pUnk"}},
      {"UnAdviseStation", {"pdwConnection"}},
      {"StartTeletextSearch",
       {"pszPhrase", "fMatchAllWords", "fMatchCase", "fMatchWholeWord", "pdwConnection", "pUnk", "fReportProgress"}},
      {"EndTeletextSearch", {"dwConnection"}},
      {"GetNumSubPages", {"Channel", "Magazine", "Page", "pSubPages"}},
      {"GetStation", {"pStation"}},
      {"StopCache", {}},
      {"StartCache", {"pWorldStandardTeletext", "pTvTuner"}},
      {"ClearCache", {"Channel"}},
      {"GetServiceData", {"Channel", "Magazine", "Packet", "DesCode", "Row"}},
      {"AdviseServiceData", {"Channel", "Magazine", "Packet", "DesCode", "pdwConnection", "pUnk"}},
      {"UnAdviseServiceData", {"pdwConnection"}},
      {"RegisterSurrogate", {"bszModule", "bszAppClsid", "fRegister"}},
      {"AdviseSpecial", {"Channel", "Flags", "pdwConnection", "pUnk"}},
      {"UnAdviseSpecial", {"pdwConnection"}}}},
    {"lumiserver.tlb", "IHeaderAdvise", "{95F28A82-5EEC-4FEF-B48C-D4B4FB8E787B}",
     {{"HeaderChanged", {"dwConnection"}}}},
    {"lumiserver.tlb", "IPageAdvise", "{78853B76-69F2-46D5-8F99-18676BA2E901}",
     {{"PageChanged", {"SubPage"}}, {"NumSubPagesChanged", {}}, {"SubPageChanged", {}}}},
    {"lumiserver.tlb", "ISearchAdvise", "{2298E50B-928A-436F-BE7D-418609E1A85C}",
     {{"MadeProgress", {"iProgress", "iTotal"}},
      {"Finished", {}},
      {"FoundPage", {"Channel", "Magazine", "Page", "SubPage", "iPos", "iLength"}},
      {"ProgressInfoUnavailable", {}}}},
    {"lumiserver.tlb", "IStationAdvise", "{A5F60828-6369-4319-850E-78FE769559E1}",
     {{"QueryStationChange", {"Station"}}, {"StationChanged", {"Station"}}, {"StationReload", {}}}},
    {"lumiserver.tlb", "IServiceDataAdvise", "{CC4269E0-860B-4698-B98B-B4EDD1B16F6C}",
     {{"ServiceDataUpdate", {"Channel", "Magazine", "Packet", "DesCode"}}}},
    {"lumiserver.tlb", "ISpecialAdvise", "{D6E496AE-43B8-4E0A-AFB6-37A0E5AB5EDA}",
     {{"EPGPage", {"Channel", "Magazine", "Page", "SubPage", "A", "B"}},
      {"SubtitlePage", {"Channel", "Magazine", "Page", "SubPage"}},
      {"NewsflashPage", {"Channel", "Magazine", "Page", "SubPage"}}}},
    {"lumiserver.tlb", "ITeletextSurrogate", "{707607FA-CB8F-4299-8C9C-B72694C007FF}",
     {{"RegisterClassObjects", {"dwClsContext", "dwFlags"}}, {"RevokeClassObjects", {}}}},
    {"lumivbi.tlb", "IWorldStandardTeletext", "{A546D4E4-B2CA-4C42-85AE-4E6569FD3FAE}",
     {{"Advise", {"pNotify"}}, {"Unadvise", {}}}},
    {"lumivbi.tlb", "IWorldStandardTeletextNotify", "{8141A386-3BEB-496B-9843-C72D589D9B54}",
     {{"TeletextData", {"Rows", "pFrame", "Status"}}}},
    {"lumiproxy.tlb", "ITeletextProxy", "{67AF7567-9029-44C8-BEC0-11C7A8295B05}", {}},
};

INSTANTIATE_TEST_SUITE_P(TypeLibraries, InterfaceLayout, testing::ValuesIn(kInterfaces),
                         [](const testing::TestParamInfo<InterfaceCase>& param) { return std::string(param.param.name); });

// ---- Coclasses ---------------------------------------------------------------

struct CoclassCase {
  const char* file;
  const char* name;
  const char* clsid;
  const char* defaultInterface;
};

class Coclasses : public testing::TestWithParam<CoclassCase> {};

// Each coclass must implement exactly one interface, marked as its default.
TEST_P(Coclasses, IdentifierAndDefaultInterface) {
  const CoclassCase& c = GetParam();
  TypeLibrary lib(c.file);
  ASSERT_HR(lib.Result(), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_HR(lib.Get()->GetTypeInfoOfGuid(Guid(c.clsid), &info), S_OK) << c.name;
  TYPEATTR* attr = nullptr;
  ASSERT_HR(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->cImplTypes, 1);
  info->ReleaseTypeAttr(attr);
  BSTR name = nullptr;
  ASSERT_HR(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), c.name);
  SysFreeString(name);
  INT flags = 0;
  HREFTYPE ref = 0;
  ITypeInfo* iface = nullptr;
  ASSERT_HR(info->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
  ASSERT_HR(info->GetRefTypeOfImplType(0, &ref), S_OK);
  ASSERT_HR(info->GetRefTypeInfo(ref, &iface), S_OK);
  ASSERT_HR(iface->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), c.defaultInterface);
  SysFreeString(name);
  iface->Release();
  info->Release();
}

const CoclassCase kCoclasses[] = {
    {"lumiserver.tlb", "lumiserver", "{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}", "ITeletextServer"},
    {"lumiserver.tlb", "HeaderAdvise", "{FB34E35D-D416-4D6C-8D5F-70C8AAC726C1}", "IHeaderAdvise"},
    {"lumiserver.tlb", "PageAdvise", "{84D61430-959F-4146-8402-DDA7019EF00A}", "IPageAdvise"},
    {"lumiserver.tlb", "SearchAdvise", "{B245DF02-BDB3-41AA-A531-86ED2A1367D9}", "ISearchAdvise"},
    {"lumiserver.tlb", "StationAdvise", "{97867603-A899-11D2-A6E6-0020AF5C86D3}", "IStationAdvise"},
    {"lumiserver.tlb", "ServiceDataAdvise", "{A4950D6B-64DC-4215-A1B7-85F8C9366A87}", "IServiceDataAdvise"},
    {"lumiserver.tlb", "lumiviewSurrogate", "{7AD4A902-0FC5-467E-BC42-CFE1EBB70CA5}", "ITeletextSurrogate"},
    {"lumiserver.tlb", "SpecialAdvise", "{4CA5DA7C-766B-4B48-9C8C-AC968947A444}", "ISpecialAdvise"},
    {"lumivbi.tlb", "VelmorVbiSink", "{370A1D5C-DDEB-418C-81CD-189E0D4FA443}", "IWorldStandardTeletext"},
    {"lumivbi.tlb", "VelmorBt8x8WorldStandardTeletext", "{53AE3F92-EECC-455B-9FBC-BB1AE46FB175}",
     "IWorldStandardTeletext"},
    {"lumivbi.tlb", "VelmorDumpFileWorldStandardTeletext", "{426831E0-7659-11D6-99FF-0020DC009106}",
     "IWorldStandardTeletext"},
    {"lumivbi.tlb", "WorldStandardTeletextNotify", "{0D648B1D-04BA-4299-B5FA-49063FE115CA}",
     "IWorldStandardTeletextNotify"},
    {"lumiproxy.tlb", "lumiproxy", "{7A057AB8-1F94-43FC-81C0-D0B79D6CDDAF}", "ITeletextProxy"},
};

INSTANTIATE_TEST_SUITE_P(TypeLibraries, Coclasses, testing::ValuesIn(kCoclasses),
                         [](const testing::TestParamInfo<CoclassCase>& param) { return std::string(param.param.name); });

// ---- Types declared by the libraries -----------------------------------------

ITypeInfo* FindType(ITypeLib* lib, const char* name) {
  // A linear search by name; a match is returned with a reference the caller releases, and nullptr
  // means no type of that name.
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    BSTR typeName = nullptr;
    // Entries whose documentation cannot be read are skipped rather than ending the search.
    if (lib->GetDocumentation(i, &typeName, nullptr, nullptr, nullptr) != S_OK) continue;
    const bool match = Narrow(typeName) == name;
    SysFreeString(typeName);
    ITypeInfo* info = nullptr;
    if (match && lib->GetTypeInfo(i, &info) == S_OK) return info;
  }
  return nullptr;
}

// Rows add up as 1 + 25 + 16 + 4 + 12 + 16 = 74, and 74 × 42 = 3108; each offset is the previous
// one plus its rows × 42, for example Data1 at 42 + 25 × 42 = 1092.
TEST(TypeLibraryTypes, PageRecordIs74RowsOf42Bytes) {
  TypeLibrary lib("lumiserver.tlb");
  ASSERT_HR(lib.Result(), S_OK);
  ITypeInfo* info = FindType(lib.Get(), "TELETEXT_PAGE");
  ASSERT_NE(info, nullptr) << "TELETEXT_PAGE not declared";
  TYPEATTR* attr = nullptr;
  ASSERT_HR(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_RECORD);
  EXPECT_EQ(attr->cbSizeInstance, 3108u);
  ASSERT_EQ(attr->cVars, 6);
  info->ReleaseTypeAttr(attr);

  struct Field {
    const char* name;
    ULONG offset;
    ULONG rows;
  } fields[] = {{"Header", 0, 1},      {"Display", 42, 25},  {"Data1", 1092, 16},
                {"FastText", 1764, 4}, {"Data2", 1932, 12}, {"Data3", 2436, 16}};
  for (UINT i = 0; i < 6; ++i) {
    SCOPED_TRACE(fields[i].name);
    VARDESC* var = nullptr;
    ASSERT_HR(info->GetVarDesc(i, &var), S_OK);
    EXPECT_EQ(var->oInst, fields[i].offset);
    ASSERT_EQ(var->elemdescVar.tdesc.vt, VT_CARRAY);
    const ARRAYDESC* array = var->elemdescVar.tdesc.lpadesc;
    ULONG elements = 1;
    // Multiplying every dimension accepts the field whether it is declared as rows × 42 or as one
    // flat array.
    for (USHORT d = 0; d < array->cDims; ++d) elements *= array->rgbounds[d].cElements;
    EXPECT_EQ(elements, fields[i].rows * 42);
    // The elements must be single unsigned bytes, so the element count equals the byte size.
    EXPECT_EQ(array->tdescElem.vt, VT_UI1);
    BSTR name = nullptr;
    UINT count = 0;
    ASSERT_HR(info->GetNames(var->memid, &name, 1, &count), S_OK);
    EXPECT_EQ(Narrow(name), fields[i].name);
    SysFreeString(name);
    info->ReleaseVarDesc(var);
  }
  info->Release();
}

struct EnumCase {
  const char* file;
  const char* type;
  std::vector<std::pair<const char*, int>> values;
};

class Enumerations : public testing::TestWithParam<EnumCase> {};

// Enumerators are checked in declaration order, with V_I4 reading each constant as a 4-byte
// integer.
TEST_P(Enumerations, NamesAndValues) {
  const EnumCase& c = GetParam();
  TypeLibrary lib(c.file);
  ASSERT_HR(lib.Result(), S_OK);
  ITypeInfo* info = FindType(lib.Get(), c.type);
  ASSERT_NE(info, nullptr) << c.type << " not declared";
  TYPEATTR* attr = nullptr;
  ASSERT_HR(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_ENUM);
  ASSERT_EQ(attr->cVars, c.values.size());
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < c.values.size(); ++i) {
    VARDESC* var = nullptr;
    ASSERT_HR(info->GetVarDesc(i, &var), S_OK);
    BSTR name = nullptr;
    UINT count = 0;
    ASSERT_HR(info->GetNames(var->memid, &name, 1, &count), S_OK);
    EXPECT_EQ(Narrow(name), c.values[i].first);
    EXPECT_EQ(V_I4(var->lpvarValue), c.values[i].second) << c.values[i].first;
    SysFreeString(name);
    info->ReleaseVarDesc(var);
  }
  info->Release();
}

// Apart from the zero value, each value is a distinct power of two, so they can be combined as
// flags.
const EnumCase kEnums[] = {
    {"lumiserver.tlb", "_SpecialAdvise", {{"AS_NONE", 0}, {"AS_EPG", 1}, {"AS_SUBTITLES", 2}, {"AS_NEWSFLASH", 4}}},
    {"lumivbi.tlb", "WstStatus",
     {{"ST_OK", 0}, {"ST_MORE_PACKETS", 1}, {"ST_BUFFER_OVERFLOW", 2}, {"ST_CHANNEL_CHANGE", 4}}},
};

// Enumeration instances are named after the type, since several share one library.
INSTANTIATE_TEST_SUITE_P(TypeLibraries, Enumerations, testing::ValuesIn(kEnums),
                         [](const testing::TestParamInfo<EnumCase>& param) { return std::string(param.param.type); });

// The generated C++ header agrees with the type library on the record.
static_assert(sizeof(TELETEXT_PAGE) == 3108);
// The compiler checks the header's record, while the test above checks the same layout in the type
// library; together they keep the two in agreement.
static_assert(offsetof(TELETEXT_PAGE, Display) == 42 && offsetof(TELETEXT_PAGE, Data3) == 2436);

}  // namespace

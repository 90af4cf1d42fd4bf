// The live OLE link object in the test's own process, without a server:
// its answers that need no page (class, monikers without a container, the
// methods it does not take), the rules of DAdvise and which page changes
// reach its data advise sinks, following the newest subpage or one fixed;
// and the relay that passes the server's page calls on to a link.
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ComPtr.h"
#include "HResultAssertions.h"
#include "MultiInterfaceObject.h"
#include "PageAdviseRelay.h"
#include "TeletextOleLink.h"

namespace ttxtest {
namespace {

using ttx::display::CPageAdviseRelay;
using ttx::display::CTeletextOleLink;

// Counts the data changes it is told of.
class CCountingSink final : public CMultiInterfaceObject<IAdviseSink> {
 public:
  static CCountingSink* Create() { return new CCountingSink(); }
  int Changes() const { return m_changes; }

  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) noexcept override { ++m_changes; }
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) noexcept override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) noexcept override {}
  STDMETHODIMP_(void) OnSave() noexcept override {}
  STDMETHODIMP_(void) OnClose() noexcept override {}

 private:
  CCountingSink() = default;
  int m_changes = 0;
};

class TeletextOleLinkTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_HR(OleInitialize(nullptr), S_OK); }
  void TearDown() override { OleUninitialize(); }

  // A link of no page window and no server for `item`.
  static ComPtr<CTeletextOleLink> LinkFor(const std::wstring& item) {
    ComPtr<CTeletextOleLink> link;
    link.Attach(CTeletextOleLink::Create(nullptr));
    if (link) link->SetFromItemName({}, item);
    return link;
  }
};

TEST_F(TeletextOleLinkTest, AnswersWithoutAPage) {
  const ComPtr<CTeletextOleLink> link = LinkFor(L"000001000255000024003041");
  ASSERT_NE(link.Get(), nullptr);
  IOleObject* object = link.Get();
  CLSID clsid{};
  EXPECT_HR(object->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, ttx::display::kTeletextLinkClass));
  IOleClientSite* site = reinterpret_cast<IOleClientSite*>(1);
  EXPECT_HR(object->GetClientSite(&site), E_NOTIMPL);
  EXPECT_EQ(site, nullptr);
  EXPECT_HR(object->SetClientSite(nullptr), E_NOTIMPL);
  EXPECT_HR(object->Close(OLECLOSE_NOSAVE), E_NOTIMPL);
  SIZEL size{10, 10};
  EXPECT_HR(object->SetExtent(DVASPECT_CONTENT, &size), E_FAIL);
  EXPECT_HR(object->Update(), S_OK);
  EXPECT_HR(object->IsUpToDate(), S_OK);
  // Without an advise holder there is nothing to end or list.
  EXPECT_HR(object->Unadvise(1), E_FAIL);
  IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(1);
  EXPECT_HR(object->EnumAdvise(&advises), E_FAIL);
  EXPECT_EQ(advises, nullptr);

  FORMATETC in{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC out{};
  EXPECT_HR(static_cast<IDataObject*>(link.Get())->GetCanonicalFormatEtc(&in, &out), DATA_S_SAMEFORMATETC);
  // A blank page's cells are still text.
  EXPECT_HR(static_cast<IDataObject*>(link.Get())->QueryGetData(&in), S_OK);
}

TEST_F(TeletextOleLinkTest, MonikersWithoutAContainer) {
  const ComPtr<CTeletextOleLink> link = LinkFor(L"000001000255005009003041");
  ASSERT_NE(link.Get(), nullptr);
  struct Case {
    const char* name;
    DWORD assign;
    DWORD which;
    HRESULT hr;
  };
  const Case cases[] = {
      {"item, only if there", OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, S_OK},
      {"item, force assign", OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_OBJREL, S_OK},
      {"item, temporary", OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_OBJREL, S_OK},
      {"item, unassign", OLEGETMONIKER_UNASSIGN, OLEWHICHMK_OBJREL, E_FAIL},
      {"container", OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, E_FAIL},
      {"full", OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_HR(link->GetMoniker(c.assign, c.which, &moniker), c.hr);
    EXPECT_EQ(moniker != nullptr, c.hr == S_OK);
    if (moniker) moniker->Release();
  }
}

TEST_F(TeletextOleLinkTest, DataAdviseTakesHeldFormatsAndTheWildcard) {
  const ComPtr<CTeletextOleLink> link = LinkFor(L"000001000000000024003041");
  ASSERT_NE(link.Get(), nullptr);
  ComPtr<CCountingSink> sink;
  sink.Attach(CCountingSink::Create());
  struct Case {
    const char* name;
    FORMATETC format;
    HRESULT hr;
  };
  const Case cases[] = {
      {"text", {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, S_OK},
      {"bitmap", {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI}, S_OK},
      {"wildcard", {0, nullptr, static_cast<DWORD>(-1), -1, static_cast<DWORD>(-1)}, S_OK},
      {"icon's metafile", {CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT}, DATA_E_FORMATETC},
      {"unicode text", {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DATA_E_FORMATETC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FORMATETC format = c.format;
    DWORD connection = 0;
    EXPECT_HR(link->DAdvise(&format, ADVF_NODATA, sink, &connection), c.hr);
    if (c.hr == S_OK) {
      EXPECT_HR(link->DUnadvise(connection), S_OK);
    }
  }
}

// A link fixed on subpage 3 takes only that subpage's changes; one that
// follows the newest subpage (255) takes every subpage's.
TEST_F(TeletextOleLinkTest, PageChangesReachTheDataSinks) {
  struct Case {
    const char* name;
    const wchar_t* item;
    BYTE changedSubPage;
    int notified;
  };
  const Case cases[] = {
      {"fixed, its subpage", L"000001000003000024003041", 3, 1},
      {"fixed, another subpage", L"000001000003000024003041", 4, 0},
      {"following, any subpage", L"000001000255000024003041", 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComPtr<CTeletextOleLink> link = LinkFor(c.item);
    ASSERT_NE(link.Get(), nullptr);
    ComPtr<CCountingSink> sink;
    sink.Attach(CCountingSink::Create());
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    DWORD connection = 0;
    ASSERT_HR(link->DAdvise(&text, ADVF_NODATA, sink, &connection), S_OK);
    EXPECT_HR(link->PageChanged(c.changedSubPage), S_OK);
    EXPECT_EQ(sink->Changes(), c.notified);
    EXPECT_HR(link->DUnadvise(connection), S_OK);
  }
}

// A page sink that writes the calls it gets, and its end, into a log.  Like
// a live link it may hold the relay that serves it, disconnecting and
// releasing it when it goes, and it may be told to release its own last
// reference during a call, as a linking application may let a link go
// while it hears of a change.
class CLoggingPageSink final : public CMultiInterfaceObject<IPageAdvise> {
 public:
  static CLoggingPageSink* Create(std::string& log) { return new CLoggingPageSink(log); }

  void HoldRelay(CPageAdviseRelay* relay) { m_relay = relay; }
  void ReleaseSelfOnNextCall() { m_releaseSelf = true; }

  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override { return Log("P" + std::to_string(SubPage)); }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return Log("N"); }
  STDMETHODIMP SubPageChanged() noexcept override { return Log("S"); }

 private:
  explicit CLoggingPageSink(std::string& log) : m_log(log) {}
  ~CLoggingPageSink() override {
    m_log += "ended ";
    if (m_relay) {
      m_relay->Disconnect();
      m_relay->Release();
    }
  }
  HRESULT Log(const std::string& call) {
    m_log += call + " ";
    if (std::exchange(m_releaseSelf, false)) {
      Release();
      m_log += "returned ";
    }
    return S_OK;
  }
  std::string& m_log;
  CPageAdviseRelay* m_relay = nullptr;
  bool m_releaseSelf = false;
};

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The server calls its sinks while it holds a lock that unadvising takes
// too: the relay answers at once and passes the calls on from the message
// loop, in order; calls posted before Disconnect are dropped.
TEST_F(TeletextOleLinkTest, RelayPassesCallsOnFromTheMessageLoop) {
  std::string log;
  ComPtr<CLoggingPageSink> target;
  target.Attach(CLoggingPageSink::Create(log));
  ComPtr<CPageAdviseRelay> relay;
  relay.Attach(CPageAdviseRelay::Create(*target));
  ASSERT_NE(relay.Get(), nullptr);

  EXPECT_HR(relay->PageChanged(7), S_OK);
  EXPECT_HR(relay->NumSubPagesChanged(), S_OK);
  EXPECT_HR(relay->SubPageChanged(), S_OK);
  EXPECT_EQ(log, "");
  PumpMessages();
  EXPECT_EQ(log, "P7 N S ");

  EXPECT_HR(relay->PageChanged(1), S_OK);
  relay->Disconnect();
  EXPECT_HR(relay->PageChanged(2), S_OK);
  PumpMessages();
  EXPECT_EQ(log, "P7 N S ");
}

// A target whose last reference goes during the call the relay passes on
// (and which then disconnects and releases the relay) ends only after that
// call has returned.
TEST_F(TeletextOleLinkTest, RelayKeepsATargetReleasedDuringItsCallUntilItReturns) {
  std::string log;
  CLoggingPageSink* target = CLoggingPageSink::Create(log);
  CPageAdviseRelay* relay = CPageAdviseRelay::Create(*target);
  ASSERT_NE(relay, nullptr);
  target->HoldRelay(relay);
  target->ReleaseSelfOnNextCall();
  EXPECT_HR(relay->PageChanged(3), S_OK);
  PumpMessages();
  EXPECT_EQ(log, "P3 returned ended ");
}

}  // namespace
}  // namespace ttxtest

// The viewer's live OLE links from another process: this test is the
// linking application.  It binds items through the running-object table
// into the real lumiview.exe, reads the linked cells, receives the
// data-change notifications of page 100, brings the viewer to a linked
// page with DoVerb, and gives the link container item names of any length.
#include <ole2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CellText.h"
#include "HResultAssertions.h"
#include "HostProcess.h"
#include "LinkItemName.h"
#include "MultiInterfaceObject.h"
#include "Screenshot.h"
#include "TextConversion.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr wchar_t kRows5To9Item[] = L"000001000255005009003041";
constexpr CLSID kLinkClass = {0xB7BE1520, 0x9E91, 0x11D2, {0xA6, 0xE5, 0x00, 0x20, 0xAF, 0x5C, 0x86, 0xD3}};

// "Data.tt2" in the temporary directory, as the viewer (of the same user
// and prefix) names its link file.
std::wstring LinkFilePath() {
  wchar_t directory[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, directory);
  return std::wstring(directory) + L"Data.tt2";
}

ComPtr<IMoniker> LinkFileMoniker() {
  ComPtr<IMoniker> file;
  EXPECT_HR(CreateFileMoniker(LinkFilePath().c_str(), file.Receive()), S_OK);
  return file;
}

// The moniker a linking application keeps: the link file's moniker with
// the item.
ComPtr<IMoniker> LinkMoniker(const std::wstring& item) {
  ComPtr<IMoniker> itemMoniker;
  ComPtr<IMoniker> full;
  EXPECT_HR(CreateItemMoniker(L"\\", item.c_str(), itemMoniker.Receive()), S_OK);
  EXPECT_HR(CreateGenericComposite(LinkFileMoniker(), itemMoniker, full.Receive()), S_OK);
  return full;
}

std::wstring DisplayName(IMoniker* moniker) {
  ComPtr<IBindCtx> context;
  LPOLESTR name = nullptr;
  if (!moniker || FAILED(CreateBindCtx(0, context.Receive()))) return L"<none>";
  const HRESULT hr = moniker->GetDisplayName(context, nullptr, &name);
  if (FAILED(hr)) return L"<GetDisplayName " + ttx::Widen(HrText(hr)) + L">";
  std::wstring text(name);
  CoTaskMemFree(name);
  return text;
}

// The display name of an item moniker that came from the viewer names
// `item`.  Wine marshals an item moniker by its saved form, which keeps the
// name in the ANSI code page only: characters outside it arrive as '?'.
testing::AssertionResult NamesItem(const std::wstring& displayName, const std::wstring& item) {
  const std::wstring expected = L"\\" + item;
  if (displayName == expected || displayName == ttx::Widen(ttx::Narrow(expected))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "display name " << testing::PrintToString(displayName) << ", not "
                                     << testing::PrintToString(expected);
}

// The display names of the parts of `moniker`, left to right.
std::vector<std::wstring> PartNames(IMoniker* moniker) {
  std::vector<std::wstring> names;
  ComPtr<IEnumMoniker> parts;
  if (FAILED(moniker->Enum(TRUE, parts.Receive())) || !parts) return {DisplayName(moniker)};
  ComPtr<IMoniker> part;
  while (parts->Next(1, part.Receive(), nullptr) == S_OK) names.push_back(DisplayName(part));
  return names;
}

// Runs the messages of this thread (COM's calls into this apartment come as
// messages) until `condition` holds or the limit has passed.
template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit) {
  return WaitFor(
      [&] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        return condition();
      },
      limit);
}

FORMATETC TextFormat() { return {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The text of a global memory block up to its terminating zero.
std::string GlobalText(HGLOBAL memory) {
  std::string text;
  if (const auto* bytes = static_cast<const char*>(GlobalLock(memory))) {
    text.assign(bytes, strnlen(bytes, GlobalSize(memory)));
    GlobalUnlock(memory);
  }
  return text;
}

// The CF_TEXT of `data`, or the failure.
std::string TextOf(IDataObject* data) {
  FORMATETC format = TextFormat();
  STGMEDIUM medium{};
  const HRESULT hr = data->GetData(&format, &medium);
  if (FAILED(hr)) return "<GetData " + HrText(hr) + ">";
  std::string text = medium.tymed == TYMED_HGLOBAL ? GlobalText(medium.hGlobal) : "<not in global memory>";
  ReleaseStgMedium(&medium);
  return text;
}

// What the clipboard's text of `cells` of `page` is.
std::string CopiedText(const ttx::PageRecord& page, ttx::CellRange cells) {
  const std::u16string text = ttx::CellRangeText(page, cells, ttx::RenderSettings{});
  return ttx::SpellOutFractions(ttx::Narrow(std::wstring(text.begin(), text.end()), CP_ACP));
}

// The application's advise sink: counts data changes and keeps the text
// of the last one.  It may be told to let the link go on the first change,
// inside the notification.
class CDataChangeSink final : public CMultiInterfaceObject<IAdviseSink> {
 public:
  static CDataChangeSink* Create() { return new CDataChangeSink(); }

  int Changes() const { return m_changes; }
  const std::string& LastText() const { return m_lastText; }
  void LetGoOnChange(ComPtr<IDataObject>& link) { m_letGo = &link; }

  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM* medium) noexcept override {
    if (medium && medium->tymed == TYMED_HGLOBAL && medium->hGlobal) m_lastText = GlobalText(medium->hGlobal);
    if (ComPtr<IDataObject>* link = std::exchange(m_letGo, nullptr)) link->Release();
    ++m_changes;
  }
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) noexcept override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) noexcept override {}
  STDMETHODIMP_(void) OnSave() noexcept override {}
  STDMETHODIMP_(void) OnClose() noexcept override {}

 private:
  CDataChangeSink() = default;
  std::atomic<int> m_changes{0};
  std::string m_lastText;
  ComPtr<IDataObject>* m_letGo = nullptr;
};

// Ends the test process with a message when the test thread has not got
// through a step in time: threads that wait for each other never return to
// report it.
class CStepWatch {
 public:
  CStepWatch(const char* step, std::chrono::milliseconds limit)
      : m_step(step), m_limit(static_cast<DWORD>(limit.count())), m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
  }
  ~CStepWatch() {
    SetEvent(m_done);
    if (m_thread) WaitForSingleObject(m_thread, INFINITE);
    if (m_thread) CloseHandle(m_thread);
    CloseHandle(m_done);
  }
  CStepWatch(const CStepWatch&) = delete;
  CStepWatch& operator=(const CStepWatch&) = delete;

 private:
  static DWORD WINAPI Watch(void* self) {
    const auto* watch = static_cast<CStepWatch*>(self);
    if (WaitForSingleObject(watch->m_done, watch->m_limit) == WAIT_TIMEOUT) {
      std::fprintf(stderr, "%s did not end within %lu ms: the processes wait for each other\n", watch->m_step,
                   static_cast<unsigned long>(watch->m_limit));
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
  }
  const char* m_step;
  DWORD m_limit;
  HANDLE m_done;
  HANDLE m_thread = nullptr;
};

constexpr ttx::CellRange kRows5To9{5, 3, 9, 41};

// Binds the link moniker of `item` for interface `iid`, as a linking
// application does.  Wine's composite moniker binds only a composite that
// is itself running (any other gives E_INVALIDARG) where Windows binds its
// last part with the rest on its left: that step is then taken here.
HRESULT BindLink(const std::wstring& item, REFIID iid, void** bound) {
  const HRESULT hr = BindMoniker(LinkMoniker(item), 0, iid, bound);
  if (hr != E_INVALIDARG) return hr;
  ComPtr<IMoniker> itemMoniker;
  ComPtr<IBindCtx> context;
  if (FAILED(CreateItemMoniker(L"\\", item.c_str(), itemMoniker.Receive())) ||
      FAILED(CreateBindCtx(0, context.Receive())))
    return E_FAIL;
  return itemMoniker->BindToObject(context, LinkFileMoniker(), iid, bound);
}

class ViewerOleLinkTest : public ViewerTest {
 protected:
  template <class T>
  static HRESULT Bind(const std::wstring& item, ComPtr<T>& bound) {
    return BindLink(item, __uuidof(T), reinterpret_cast<void**>(bound.Receive()));
  }
  static HRESULT BindContainer(ComPtr<IOleItemContainer>& container) {
    return BindMoniker(LinkFileMoniker(), 0, IID_IOleItemContainer, reinterpret_cast<void**>(container.Receive()));
  }
};

TEST_F(ViewerOleLinkTest, BoundItemAnswersFromTheRegistryAndNamesItself) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  ComPtr<IOleObject> link;
  ASSERT_HR(Bind(kRows5To9Item, link), S_OK);

  CLSID clsid{};
  EXPECT_HR(link->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kLinkClass));
  LPOLESTR userType = nullptr;
  ASSERT_HR(link->GetUserType(USERCLASSTYPE_FULL, &userType), S_OK);
  EXPECT_STREQ(userType, L"Teletext");
  CoTaskMemFree(userType);
  DWORD status = 0;
  EXPECT_HR(link->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, static_cast<DWORD>(OLEMISC_CANLINKBYOLE1));
  ComPtr<IEnumOLEVERB> verbs;
  ASSERT_HR(link->EnumVerbs(verbs.Receive()), S_OK);
  OLEVERB verb{};
  ASSERT_HR(verbs->Next(1, &verb, nullptr), S_OK);
  EXPECT_EQ(verb.lVerb, 0);
  EXPECT_STREQ(verb.lpszVerbName, L"&Edit");
  CoTaskMemFree(verb.lpszVerbName);

  // The full moniker is the composite of the two parts checked below.
  // Wine marshals a composite moniker without its parts (it arrives empty,
  // with no display name), so only its kind is checked here.
  ComPtr<IMoniker> full;
  ASSERT_HR(link->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, full.Receive()), S_OK);
  DWORD kind = 0;
  EXPECT_HR(full->IsSystemMoniker(&kind), S_OK);
  EXPECT_EQ(kind, static_cast<DWORD>(MKSYS_GENERICCOMPOSITE));
  ComPtr<IMoniker> container;
  ASSERT_HR(link->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, container.Receive()), S_OK);
  EXPECT_EQ(DisplayName(container), LinkFilePath());
  ComPtr<IMoniker> item;
  ASSERT_HR(link->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_OBJREL, item.Receive()), S_OK);
  EXPECT_TRUE(NamesItem(DisplayName(item), kRows5To9Item));
  ComPtr<IMoniker> relative;
  EXPECT_HR(link->GetMoniker(OLEGETMONIKER_UNASSIGN, OLEWHICHMK_OBJREL, relative.Receive()), E_FAIL);
  EXPECT_EQ(relative.Get(), nullptr);
}

TEST_F(ViewerOleLinkTest, BoundItemGivesRowsFiveToNineOfPage100) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page.has_value()) << "the server has no page 100";
  const std::string expected = CopiedText(*page, kRows5To9);
  ASSERT_FALSE(expected.empty());

  ComPtr<IDataObject> data;
  ASSERT_HR(Bind(kRows5To9Item, data), S_OK);
  EXPECT_EQ(TextOf(data), expected);
}

TEST_F(ViewerOleLinkTest, DataAdviseNotifiesWhenPage100Changes) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page.has_value()) << "the server has no page 100";
  ComPtr<IDataObject> data;
  ASSERT_HR(Bind(kRows5To9Item, data), S_OK);

  // Formats the link does not hold are refused; the icon's picture is
  // asked for as content, which a link of cells has not either.
  ComPtr<IAdviseSink> unused;
  unused.Attach(CDataChangeSink::Create());
  struct Refused {
    const char* name;
    FORMATETC format;
  };
  const Refused refused[] = {
      {"metafile of the icon", {CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT}},
      {"DIB", {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}},
      {"text in a file", {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    FORMATETC format = r.format;
    DWORD connection = 0xDEAD;
    EXPECT_HR(data->DAdvise(&format, 0, unused, &connection), DATA_E_FORMATETC);
  }

  ComPtr<CDataChangeSink> sink;
  sink.Attach(CDataChangeSink::Create());
  FORMATETC text = TextFormat();
  DWORD connection = 0;
  ASSERT_HR(data->DAdvise(&text, 0, sink, &connection), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return sink->Changes() > 0; }, kLimit)) << "no data change while page 100 was received";
  EXPECT_EQ(sink->LastText(), CopiedText(*page, kRows5To9));
  EXPECT_HR(data->DUnadvise(connection), S_OK);
  EXPECT_HR(data->DUnadvise(connection), OLE_E_NOCONNECTION);
}

// The server tells the viewer of a change while it holds its page-sink
// lock; an application that lets the link go inside the data change makes
// the link unadvise.  The viewer must not do that inside the server's call
// (it then waited for the server, and the server for it, for ever).
TEST_F(ViewerOleLinkTest, LinkLetGoDuringItsDataChangeEndsAndTheViewerGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page.has_value()) << "the server has no page 100";
  ComPtr<IDataObject> data;
  ASSERT_HR(Bind(kRows5To9Item, data), S_OK);
  ComPtr<CDataChangeSink> sink;
  sink.Attach(CDataChangeSink::Create());
  FORMATETC text = TextFormat();
  DWORD connection = 0;
  ASSERT_HR(data->DAdvise(&text, 0, sink, &connection), S_OK);
  sink->LetGoOnChange(data);
  {
    const CStepWatch watch("letting the link go during its data change", kLimit);
    EXPECT_TRUE(PumpUntil([&] { return sink->Changes() > 0; }, kLimit)) << "no data change while page 100 was received";
  }
  EXPECT_EQ(data.Get(), nullptr);

  // The viewer and the server still answer: a new link of the same cells
  // advises and has their text.
  ComPtr<IDataObject> again;
  ASSERT_HR(Bind(kRows5To9Item, again), S_OK);
  EXPECT_EQ(TextOf(again), CopiedText(*page, kRows5To9));
}

TEST_F(ViewerOleLinkTest, DoVerbBringsTheViewerToTheLinkedPage) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  ASSERT_NO_FATAL_FAILURE(GoTo(2, 0x00));
  ComPtr<IOleObject> link;
  ASSERT_HR(Bind(kRows5To9Item, link), S_OK);
  EXPECT_HR(link->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  SaveScreen("ole-link-doverb-page-100");
}

TEST_F(ViewerOleLinkTest, SecondViewerLeavesTheRegistrationToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  ASSERT_NO_FATAL_FAILURE(GoTo(2, 0x00));
  CViewerProcess second;
  ASSERT_TRUE(second.Started());
  HWND secondFrame = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (secondFrame = FindProcessWindow(second.Id(), kFrameClass)) != nullptr; }, kLimit))
      << "the second viewer shows no frame";
  ASSERT_TRUE(WaitForQueue(secondFrame, kLimit));

  // The link of page 300 goes to the first viewer, which shows it.
  ComPtr<IOleObject> link;
  ASSERT_HR(Bind(L"000003000255000024003041", link), S_OK);
  EXPECT_HR(link->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 300"));
  link.Release();

  PostMessageW(secondFrame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(second.WaitForEnd(kLimit));
}

TEST_F(ViewerOleLinkTest, ContainerTakesItemNamesOfAnyLength) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  ComPtr<IOleItemContainer> container;
  ASSERT_HR(BindContainer(container), S_OK);

  const std::wstring longItem(5000, L'7');
  const std::wstring taken = longItem.substr(0, ttx::kMaxLinkItemChars);
  struct Case {
    const char* name;
    std::wstring displayName;
    std::wstring item;
    ULONG eaten;
  };
  const Case cases[] = {
      {"plain item", kRows5To9Item, kRows5To9Item, 24},
      {"delimiters around", std::wstring(L"!\\") + kRows5To9Item + L"!rest", kRows5To9Item, 26},
      {"longer than allowed", L"!" + longItem, taken, static_cast<ULONG>(taken.size() + 1)},
      {"only delimiters", L"!!", L"", 2},
      {"any characters", L"\x00bd\x4e00\x263a", L"\x00bd\x4e00\x263a", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IBindCtx> context;
    ASSERT_HR(CreateBindCtx(0, context.Receive()), S_OK);
    std::wstring displayName = c.displayName;
    ULONG eaten = 0xDEAD;
    ComPtr<IMoniker> item;
    ASSERT_HR(container->ParseDisplayName(context, displayName.data(), &eaten, item.Receive()), S_OK);
    EXPECT_EQ(eaten, c.eaten);
    EXPECT_TRUE(NamesItem(DisplayName(item), c.item));
  }

  // GetObject keeps at most 259 characters of any item as the link's name.
  const std::wstring items[] = {longItem, L"x", L"\x263a" + std::wstring(300, L'!'), L""};
  for (const std::wstring& name : items) {
    SCOPED_TRACE(testing::Message() << "item of " << name.size() << " characters");
    std::wstring item = name;
    ComPtr<IOleObject> link;
    ASSERT_HR(container->GetObject(item.data(), BINDSPEED_INDEFINITE, nullptr, IID_IOleObject,
                                   reinterpret_cast<void**>(link.Receive())),
              S_OK);
    ComPtr<IMoniker> relative;
    ASSERT_HR(link->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, relative.Receive()), S_OK);
    EXPECT_TRUE(NamesItem(DisplayName(relative), name.substr(0, ttx::kMaxLinkItemChars)));
  }
  std::wstring running = kRows5To9Item;
  EXPECT_HR(container->IsRunning(running.data()), S_OK);
}

// The text after the first line (the header row carries the running clock).
std::string BelowHeader(const std::string& text) {
  const size_t end = text.find("\r\n");
  return end == std::string::npos ? text : text.substr(end + 2);
}

// Format `name` of `data` in `tymed`.
HRESULT GetRegisteredFormat(IDataObject* data, const wchar_t* name, DWORD tymed, STGMEDIUM& medium) {
  FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)), nullptr, DVASPECT_CONTENT, -1, tymed};
  return data->GetData(&format, &medium);
}

TEST_F(ViewerOleLinkTest, CopyOffersTheLiveLinkOfThePage) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  Command(CmdCopy);
  ComPtr<IDataObject> clipboard;
  ASSERT_HR(OleGetClipboard(clipboard.Receive()), S_OK);

  // "Link Source": the full moniker, then the link's class.  Page 100
  // follows its newest subpage (AutoSubPages is on by default): subpage 255.
  STGMEDIUM source{};
  ASSERT_HR(GetRegisteredFormat(clipboard, L"Link Source", TYMED_ISTREAM, source), S_OK);
  ASSERT_EQ(source.tymed, static_cast<DWORD>(TYMED_ISTREAM));
  ComPtr<IMoniker> moniker;
  ASSERT_HR(OleLoadFromStream(source.pstm, IID_IMoniker, reinterpret_cast<void**>(moniker.Receive())), S_OK);
  CLSID clsid{};
  EXPECT_HR(ReadClassStm(source.pstm, &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kLinkClass));
  ReleaseStgMedium(&source);
  const std::wstring item = L"000001000255000024003041";
  EXPECT_EQ(PartNames(moniker), (std::vector<std::wstring>{LinkFilePath(), L"\\" + item}));

  // "Link Source Descriptor": the class and its user type.
  STGMEDIUM descriptor{};
  ASSERT_HR(GetRegisteredFormat(clipboard, L"Link Source Descriptor", TYMED_HGLOBAL, descriptor), S_OK);
  const auto* head = static_cast<const OBJECTDESCRIPTOR*>(GlobalLock(descriptor.hGlobal));
  ASSERT_NE(head, nullptr);
  ASSERT_GE(GlobalSize(descriptor.hGlobal), head->cbSize);
  EXPECT_TRUE(IsEqualCLSID(head->clsid, kLinkClass));
  EXPECT_EQ(head->dwDrawAspect, static_cast<DWORD>(DVASPECT_CONTENT));
  ASSERT_GT(head->dwFullUserTypeName, 0u);
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(head) + head->dwFullUserTypeName),
               L"Teletext");
  GlobalUnlock(descriptor.hGlobal);
  ReleaseStgMedium(&descriptor);

  // The pasted link binds back into the viewer and shows the whole page.
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page.has_value()) << "the server has no page 100";
  ComPtr<IDataObject> linked;
  ASSERT_HR(Bind(item, linked), S_OK);
  EXPECT_EQ(BelowHeader(TextOf(linked)), BelowHeader(CopiedText(*page, ttx::kPageCells)));
}

// A page file is no broadcast: its copy carries the cells but no link.
TEST_F(ViewerOleLinkTest, CopyFromAPageFileOffersNoLink) {
  ASSERT_NO_FATAL_FAILURE(StartViewer());
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page.has_value()) << "the server has no page 100";
  ASSERT_TRUE(CloseViewer());
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"linked page.tt2";
  ASSERT_TRUE(WritePageFileAt(path, ttx::PageFile{0, 1, 0x00, 0, {*page}}));
  ASSERT_NO_FATAL_FAILURE(StartViewerWith(L"\"" + path + L"\""));
  Settle();
  Command(CmdCopy);
  ComPtr<IDataObject> clipboard;
  ASSERT_HR(OleGetClipboard(clipboard.Receive()), S_OK);
  EXPECT_EQ(BelowHeader(TextOf(clipboard)), BelowHeader(CopiedText(*page, ttx::kPageCells)));
  FORMATETC linkSource{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Link Source")), nullptr, DVASPECT_CONTENT,
                       -1, TYMED_ISTREAM};
  EXPECT_NE(clipboard->QueryGetData(&linkSource), S_OK) << "a page file's copy offers a link";
  clipboard.Release();
  DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace ttxtest

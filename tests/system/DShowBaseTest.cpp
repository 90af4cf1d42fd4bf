// Our DirectShow bases on the source side, in process under Wine:
// CBaseOutputPin's connection (the types it proposes and in which order,
// the allocator it decides, how a failure leaves both pins, what Disconnect
// undoes) against a scripted input pin, the pin id beside the pin name, and
// CBaseFilter's streaming hooks through the state changes.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "BaseFilter.h"
#include "BaseOutputPin.h"
#include "ComPtr.h"
#include "HResultAssertions.h"
#include "SourceTestSupport.h"
#include "StackObject.h"

namespace {

// The floor DecideBufferSize applies to the agreed allocator: at least 3 buffers of at least 1000
// bytes each; larger requests are kept.
constexpr long kMinBuffers = 3;
constexpr long kMinBufferSize = 1000;

// The source pin's types by position: video RGB8, then video RGB24, each
// with the same four-byte format block.
BYTE g_format[4] = {1, 2, 3, 4};

// Position 0 gives RGB8 and any other position gives RGB24; GetMediaType stops after position 1,
// so only two types exist.
const GUID& SourceSubtype(int position) { return position == 0 ? MEDIASUBTYPE_RGB8 : MEDIASUBTYPE_RGB24; }

// The returned type owns no memory, because pbFormat points at the global g_format, so callers
// must not free it.
AM_MEDIA_TYPE SourceType(int position) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = SourceSubtype(position);
  type.formattype = FORMAT_None;
  type.cbFormat = sizeof g_format;
  type.pbFormat = g_format;
  return type;
}

// An output pin named "Output" with id "7" that accepts any video type and offers RGB8 and then
// RGB24.
class CTestSourcePin final : public CBaseOutputPin {
 public:
  CTestSourcePin(CBaseFilter* filter, std::recursive_mutex& lock) noexcept
      : CBaseOutputPin(filter, lock, L"Output", L"7") {}

  // Any non-video type gets S_FALSE rather than an error code.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept override {
    return pmt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
  }
  // Exposes the base pin's allocator so tests can compare it with what the input pin was notified
  // of, and can see it null after a failed connection or a disconnect.
  IMemAllocator* Allocator() { return m_allocator; }

 protected:
  // Positions 0 and 1 are valid; from 2 on the answer is VFW_S_NO_MORE_ITEMS, which ends the
  // enumeration.
  HRESULT GetMediaType(int position, CMediaType* type) noexcept override {
    if (position > 1) return VFW_S_NO_MORE_ITEMS;
    return type->Set(SourceType(position));
  }
  // Keeps the larger of the proposed value and the floor. For example, input requirements of {5
  // buffers, 10 bytes} become {5, 1000}; with no requirements the count becomes exactly 3.
  void DecideBufferSize(ALLOCATOR_PROPERTIES* props) noexcept override {
    props->cBuffers = std::max(props->cBuffers, kMinBuffers);
    props->cbBuffer = std::max(props->cbBuffer, kMinBufferSize);
  }
};

// A source filter with one output pin that counts its streaming hooks.
class CTestSourceFilter final : public CBaseFilter {
 public:
  CTestSourceFilter() noexcept : CBaseFilter(GUID_NULL, nullptr) {}

  CTestSourcePin& Pin() { return m_pin; }

  // What StartStreaming returns; a failure here makes Pause and Run fail.
  HRESULT startResult = S_OK;
  // These counters count hook calls, including failed starts.
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};

 protected:
  // The filter has one pin; GetPin answers null for any index but 0.
  int GetPinCount() noexcept override { return 1; }
  CBasePin* GetPin(int index) noexcept override { return index == 0 ? &m_pin : nullptr; }
  HRESULT StartStreaming() noexcept override {
    ++starts;
    return startResult;
  }
  void StopStreaming() noexcept override { ++stops; }

 private:
  // The destructor is private, so the filter is ended only by its last Release; TearDown checks
  // that this is the fixture's own Release.
  ~CTestSourceFilter() override = default;

  // The pin shares the filter's lock.
  CTestSourcePin m_pin{this, FilterLock()};
};

// An input pin whose answers the test sets and whose calls it records.
// Lives in the test's fixture.
class CScriptedInputPin final : public ttxtest::CStackObject<IPin, IMemInputPin> {
 public:
  // The script.
  const GUID* acceptedSubtype = nullptr;  // the one subtype ReceiveConnection takes; null: any
  // When false, GetAllocator answers VFW_E_NO_ALLOCATOR and the source must find another
  // allocator.
  bool hasOwnAllocator = true;            // else GetAllocator answers VFW_E_NO_ALLOCATOR
  bool acceptsOwnAllocator = true;        // NotifyAllocator's answer for `own`
  bool acceptsOtherAllocator = true;      // and for any other allocator
  // E_NOTIMPL by default means the pin states no requirements; a success code also hands out
  // `requirements`.
  HRESULT requirementsResult = E_NOTIMPL;
  ALLOCATOR_PROPERTIES requirements{};

  // What happened.
  ComPtr<IMemAllocator> own;  // set up by the fixture
  // Every subtype offered is recorded, including refused ones, so tests can check both the order
  // and the count of proposals.
  std::vector<GUID> proposed;  // the subtypes given to ReceiveConnection
  // Set when a type is taken and released by Disconnect; null means this side thinks it is
  // unconnected.
  ComPtr<IPin> connector;      // while connected
  ComPtr<IMemAllocator> notified;
  // Counts every Disconnect call; after the source tried a type and gave up, this shows that it
  // undid the input side.
  int disconnects = 0;

  // The subtype is recorded before the check, so refused proposals appear in `proposed` too.
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) noexcept override {
    proposed.push_back(pmt->subtype);
    if (acceptedSubtype && pmt->subtype != *acceptedSubtype) return VFW_E_TYPE_NOT_ACCEPTED;
    connector = pConnector;
    return S_OK;
  }
  // Answers S_OK even when nothing is connected.
  STDMETHODIMP Disconnect() noexcept override {
    ++disconnects;
    connector.Release();
    return S_OK;
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) noexcept override {
    *pPinDir = PINDIR_INPUT;
    return S_OK;
  }
  // An input pin never starts a connection; the unscripted queries below answer E_NOTIMPL.
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) noexcept override { return E_UNEXPECTED; }
  STDMETHODIMP ConnectedTo(IPin**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP QueryPinInfo(PIN_INFO*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP QueryId(LPWSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP BeginFlush() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP EndFlush() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) noexcept override { return E_NOTIMPL; }

  // The out pointer is nulled first. On success it hands out `own` with an added reference that
  // the caller must release.
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) noexcept override {
    *ppAllocator = nullptr;
    if (!hasOwnAllocator) return VFW_E_NO_ALLOCATOR;
    *ppAllocator = own;
    own->AddRef();
    return S_OK;
  }
  // The flag consulted depends on whether the offered allocator is `own`; `notified` is set only
  // on acceptance, so it holds the allocator finally agreed.
  STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL) noexcept override {
    if (!(pAllocator == own.Get() ? acceptsOwnAllocator : acceptsOtherAllocator)) return E_FAIL;
    notified = pAllocator;
    return S_OK;
  }
  // The out structure is written only when the scripted result is a success code.
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) noexcept override {
    if (SUCCEEDED(requirementsResult)) *pProps = requirements;
    return requirementsResult;
  }
  STDMETHODIMP Receive(IMediaSample*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ReceiveMultiple(IMediaSample**, long, long*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ReceiveCanBlock() noexcept override { return S_FALSE; }
};

class DShowOutputPinTest : public testing::Test {
 protected:
  // `own` is created before any test connects, because GetAllocator dereferences it.
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_HR(m_input.own.CreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  }
  // Order matters: stop, disconnect both sides and drop `notified` first, so the reference checks
  // can see whether the source still holds the input pin or the filter; `own` and the filter go
  // before CoUninitialize.
  void TearDown() override {
    m_filter->Stop();
    m_filter->Pin().Disconnect();
    m_input.Disconnect();
    m_input.notified.Release();
    EXPECT_EQ(m_input.Refs(), 1u) << "the source kept the input pin";
    EXPECT_EQ(m_filter->Release(), 0u) << "references to the filter left";
    m_input.own.Release();
    CoUninitialize();
  }

  CTestSourcePin& Pin() { return m_filter->Pin(); }
  // A null pmt means no partial type.
  HRESULT Connect(const AM_MEDIA_TYPE* pmt = nullptr) { return Pin().Connect(&m_input, pmt); }

  // Both pins unconnected.
  void ExpectNotConnected() {
    // Checks both sides: the source pin has no peer, no type and no allocator, and the input pin
    // has no connector.
    ComPtr<IPin> peer;
    EXPECT_HR(Pin().ConnectedTo(peer.Receive()), VFW_E_NOT_CONNECTED);
    AM_MEDIA_TYPE type;
    EXPECT_HR(Pin().ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(Pin().Allocator(), nullptr);
    EXPECT_EQ(m_input.connector.Get(), nullptr);
  }

  // The fixture holds this one reference; TearDown's Release must bring it to 0.
  CTestSourceFilter* m_filter = new CTestSourceFilter();
  CScriptedInputPin m_input;
};

// ---- Media types ----------------------------------------------------------------------

TEST_F(DShowOutputPinTest, ConnectProposesThePinsTypesInOrderUntilOneIsTaken) {
  // The input takes only RGB24, so RGB8 is proposed, refused, and then RGB24 is proposed.
  m_input.acceptedSubtype = &MEDIASUBTYPE_RGB24;
  ASSERT_HR(Connect(), S_OK);
  EXPECT_EQ(m_input.proposed, (std::vector<GUID>{MEDIASUBTYPE_RGB8, MEDIASUBTYPE_RGB24}));
  EXPECT_EQ(m_input.connector.Get(), static_cast<IPin*>(&Pin()));
  ComPtr<IPin> peer;
  ASSERT_HR(Pin().ConnectedTo(peer.Receive()), S_OK);
  EXPECT_EQ(peer.Get(), static_cast<IPin*>(&m_input));
  AM_MEDIA_TYPE type{};
  // ConnectionMediaType hands back a copy with its own format block, which the test frees.
  ASSERT_HR(Pin().ConnectionMediaType(&type), S_OK);
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_RGB24);
  ASSERT_EQ(type.cbFormat, sizeof g_format);
  EXPECT_EQ(std::memcmp(type.pbFormat, g_format, sizeof g_format), 0);
  FreeMediaTypeContents(type);
}

// A partial type: GUID_NULL fits any; a format block must be the same bytes.
TEST_F(DShowOutputPinTest, OnlyTheTypesThatFitAPartialTypeAreProposed) {
  // majortype stays GUID_NULL and so fits any major type. The subtype excludes RGB8 before any
  // proposal, and the format block equals g_format byte for byte.
  AM_MEDIA_TYPE partial{};
  partial.subtype = MEDIASUBTYPE_RGB24;
  partial.cbFormat = sizeof g_format;
  partial.pbFormat = g_format;
  ASSERT_HR(Connect(&partial), S_OK);
  EXPECT_EQ(m_input.proposed, std::vector<GUID>{MEDIASUBTYPE_RGB24});
}

// ---- Failures ---------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  // Adjusts the input pin or the partial type before Connect.
  void (*script)(CScriptedInputPin& input, AM_MEDIA_TYPE& partial);
  bool usePartial;
  HRESULT expected;
  size_t proposals;    // ReceiveConnection calls
  // Disconnects counts the input pin's Disconnect calls after it took a type.
  int disconnects;     // of the input pin, after it took a type
};

// Differs from g_format in the last byte only, so a partial type using it fails on the format
// block alone.
BYTE g_otherFormat[4] = {1, 2, 3, 5};

// Cases: an audio major type or a foreign format block rules out both types before any proposal
// (0, 0). YUY2-only proposes both, but neither is taken, so there is nothing to undo (2, 0). When
// no allocator is accepted, each type is taken and then undone (2, 2).
const FailureCase kFailureCases[] = {
    {"NoTypeFitsThePartialType", [](CScriptedInputPin&, AM_MEDIA_TYPE& p) { p.majortype = MEDIATYPE_Audio; }, true,
     VFW_E_TYPE_NOT_ACCEPTED, 0, 0},
    {"PartialFormatBlockDiffers",
     [](CScriptedInputPin&, AM_MEDIA_TYPE& p) {
       p.cbFormat = sizeof g_otherFormat;
       p.pbFormat = g_otherFormat;
     },
     true, VFW_E_TYPE_NOT_ACCEPTED, 0, 0},
    {"InputPinRefusesEveryType", [](CScriptedInputPin& in, AM_MEDIA_TYPE&) { in.acceptedSubtype = &MEDIASUBTYPE_YUY2; },
     false, VFW_E_TYPE_NOT_ACCEPTED, 2, 0},
    {"NoAllocatorAccepted",
     [](CScriptedInputPin& in, AM_MEDIA_TYPE&) {
       in.acceptsOwnAllocator = false;
       in.acceptsOtherAllocator = false;
     },
     false, E_FAIL, 2, 2},
};

class DShowOutputPinFailureTest : public DShowOutputPinTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DShowOutputPinFailureTest, LeavesBothPinsUnconnected) {
  const FailureCase& c = GetParam();
  AM_MEDIA_TYPE partial{};
  c.script(m_input, partial);
  EXPECT_HR(Connect(c.usePartial ? &partial : nullptr), c.expected);
  EXPECT_EQ(m_input.proposed.size(), c.proposals);
  EXPECT_EQ(m_input.disconnects, c.disconnects);
  ExpectNotConnected();
}

// Each case runs under its own name.
INSTANTIATE_TEST_SUITE_P(Cases, DShowOutputPinFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& param) {
                           return std::string(param.param.name);
                         });

// Connecting to a null pin gives E_POINTER. While paused the pin refuses without proposing
// anything. A second Connect is refused before proposing, so `proposed` stays at one entry.
TEST_F(DShowOutputPinTest, ConnectNeedsAStoppedUnconnectedPin) {
  EXPECT_HR(Pin().Connect(nullptr, nullptr), E_POINTER);
  ASSERT_HR(m_filter->Pause(), S_OK);
  EXPECT_HR(Connect(), VFW_E_NOT_STOPPED);
  EXPECT_TRUE(m_input.proposed.empty());
  ASSERT_HR(m_filter->Stop(), S_OK);
  ASSERT_HR(Connect(), S_OK);
  EXPECT_HR(Connect(), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(m_input.proposed.size(), 1u);
}

// Stream control goes downstream only.
TEST_F(DShowOutputPinTest, InputSideCallsAreUnexpected) {
  // The type borrows g_format and is not freed.
  const AM_MEDIA_TYPE type = SourceType(0);
  EXPECT_HR(Pin().ReceiveConnection(&m_input, &type), E_UNEXPECTED);
  EXPECT_HR(Pin().EndOfStream(), E_UNEXPECTED);
  EXPECT_HR(Pin().BeginFlush(), E_UNEXPECTED);
  EXPECT_HR(Pin().EndFlush(), E_UNEXPECTED);
  EXPECT_HR(Pin().NewSegment(0, 0, 1.0), E_UNEXPECTED);
}

// ---- Allocator --------------------------------------------------------------------------

struct AllocatorCase {
  const char* name;
  bool hasOwnAllocator;
  bool acceptsOwnAllocator;
  bool expectOwn;  // the input pin's allocator is the one agreed
};

// Cases: `own` is agreed only when the input pin has one and accepts it; otherwise the source
// notifies a different allocator.
const AllocatorCase kAllocatorCases[] = {
    {"InputPinsOwn", true, true, true},
    {"QuartzWhenInputPinHasNone", false, true, false},
    {"QuartzWhenInputPinRefusesItsOwn", true, false, false},
};

class DShowOutputPinAllocatorTest : public DShowOutputPinTest, public testing::WithParamInterface<AllocatorCase> {};

// The input pin's requirements are kept where they ask for more than the
// source pin needs (cBuffers) and raised where they ask for less (cbBuffer).
TEST_P(DShowOutputPinAllocatorTest, AgreedAllocatorIsSetUpAndNotified) {
  const AllocatorCase& c = GetParam();
  m_input.hasOwnAllocator = c.hasOwnAllocator;
  m_input.acceptsOwnAllocator = c.acceptsOwnAllocator;
  m_input.requirementsResult = S_OK;
  m_input.requirements = {5, 10, 0, 0};
  ASSERT_HR(Connect(), S_OK);
  ASSERT_NE(m_input.notified.Get(), nullptr);
  EXPECT_EQ(m_input.notified.Get(), Pin().Allocator());
  EXPECT_EQ(m_input.notified.Get() == m_input.own.Get(), c.expectOwn);
  ALLOCATOR_PROPERTIES props{};
  ASSERT_HR(m_input.notified->GetProperties(&props), S_OK);
  EXPECT_EQ(props.cBuffers, 5);
  EXPECT_GE(props.cbBuffer, kMinBufferSize);
  EXPECT_EQ(props.cbAlign, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DShowOutputPinAllocatorTest, testing::ValuesIn(kAllocatorCases),
                         [](const testing::TestParamInfo<AllocatorCase>& param) {
                           return std::string(param.param.name);
                         });

// With the default E_NOTIMPL requirements, the source's floor alone sets the allocator, giving
// exactly 3 buffers.
TEST_F(DShowOutputPinTest, InputPinWithoutRequirementsGetsWhatTheSourceNeeds) {
  ASSERT_HR(Connect(), S_OK);
  ALLOCATOR_PROPERTIES props{};
  ASSERT_HR(m_input.own->GetProperties(&props), S_OK);
  EXPECT_EQ(props.cBuffers, kMinBuffers);
  EXPECT_GE(props.cbBuffer, kMinBufferSize);
}

// Disconnect is refused while paused. Once stopped, it decommits `own`, so GetBuffer reports
// VFW_E_NOT_COMMITTED. A repeat Disconnect gives S_FALSE. The test disconnects the input side
// itself before checking both pins.
TEST_F(DShowOutputPinTest, DisconnectDecommitsAndForgetsTheAllocator) {
  ASSERT_HR(Connect(), S_OK);
  ASSERT_HR(m_input.own->Commit(), S_OK);
  ASSERT_HR(m_filter->Pause(), S_OK);
  EXPECT_HR(Pin().Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_HR(m_filter->Stop(), S_OK);
  EXPECT_HR(Pin().Disconnect(), S_OK);
  ComPtr<IMediaSample> sample;
  EXPECT_HR(m_input.own->GetBuffer(sample.Receive(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  EXPECT_HR(Pin().Disconnect(), S_FALSE);
  m_input.Disconnect();
  ExpectNotConnected();
}

// ---- Pin id -------------------------------------------------------------------------------

TEST_F(DShowOutputPinTest, PinIdStandsBesideItsName) {
  // The id string is caller-owned and freed with CoTaskMemFree, and QueryPinInfo adds a filter
  // reference that is released.
  LPWSTR id = nullptr;
  ASSERT_HR(Pin().QueryId(&id), S_OK);
  EXPECT_STREQ(id, L"7");
  CoTaskMemFree(id);
  PIN_INFO info{};
  ASSERT_HR(Pin().QueryPinInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Output");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  info.pFilter->Release();
  ComPtr<IPin> found;
  // FindPin matches the id, not the name. On a miss it answers VFW_E_NOT_FOUND and nulls the out
  // pointer.
  ASSERT_HR(m_filter->FindPin(L"7", found.Receive()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<IPin*>(&Pin()));
  EXPECT_HR(m_filter->FindPin(L"Output", found.Receive()), VFW_E_NOT_FOUND);
  EXPECT_EQ(found.Get(), nullptr);
}

// ---- Streaming hooks ----------------------------------------------------------------------

TEST_F(DShowOutputPinTest, StreamingHooksRunAsTheFilterLeavesAndEntersStopped) {
  struct Step {
    const char* name;
    HRESULT (*change)(IBaseFilter*);
    FILTER_STATE state;
    int starts;
    int stops;
  };
  // The starts count rises only on leaving Stopped and the stops count only on entering it.
  // Pause↔Run changes and Stop while stopped fire no hook, and Run from stopped adds exactly one
  // start.
  const Step steps[] = {
      {"Stop while stopped", [](IBaseFilter* f) { return f->Stop(); }, State_Stopped, 0, 0},
      {"Pause", [](IBaseFilter* f) { return f->Pause(); }, State_Paused, 1, 0},
      {"Run", [](IBaseFilter* f) { return f->Run(0); }, State_Running, 1, 0},
      {"Pause while running", [](IBaseFilter* f) { return f->Pause(); }, State_Paused, 1, 0},
      {"Stop", [](IBaseFilter* f) { return f->Stop(); }, State_Stopped, 1, 1},
      {"Run from stopped", [](IBaseFilter* f) { return f->Run(0); }, State_Running, 2, 1},
      {"Stop from running", [](IBaseFilter* f) { return f->Stop(); }, State_Stopped, 2, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // m_filter converts implicitly to IBaseFilter*.
    EXPECT_HR(step.change(m_filter), S_OK);
    FILTER_STATE state = State_Stopped;
    EXPECT_HR(m_filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, step.state);
    EXPECT_EQ(m_filter->starts, step.starts);
    EXPECT_EQ(m_filter->stops, step.stops);
  }
}

// Pause and Run each call StartStreaming once and return its error, leaving the state Stopped. A
// later Stop succeeds without calling StopStreaming.
TEST_F(DShowOutputPinTest, FailedStartLeavesTheFilterStopped) {
  m_filter->startResult = E_OUTOFMEMORY;
  EXPECT_HR(m_filter->Pause(), E_OUTOFMEMORY);
  EXPECT_HR(m_filter->Run(0), E_OUTOFMEMORY);
  FILTER_STATE state = State_Running;
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_HR(m_filter->Stop(), S_OK);
  EXPECT_EQ(m_filter->starts, 2);
  EXPECT_EQ(m_filter->stops, 0) << "a filter that never left Stopped has nothing to stop";
}

}  // namespace

// The VBI sink filter in process under Wine: the media types its pin
// accepts, what each media sample delivers to the advised consumer (packets
// as modulated, the 30-packet frame, the channel-change status), that no
// sample however described makes it read outside the sample's buffer, its
// log entries, the Advise/Unadvise contract through the global interface
// table (a consumer in a single-threaded apartment included), and the
// DirectShow plumbing of the filter and its pin, in a real filter graph too.
//
// Samples are test doubles over buffers that end at a no-access page, so a
// read past a buffer ends the test program.  The global interface table
// needs the proxy/stub of IWorldStandardTeletextNotify: the program
// registers SourceProxyStub.dll in the run's prefix while it runs.
#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ComModule.h"
#include "ComPtr.h"
#include "GlobalInterfacePtr.h"
#include "HostProcess.h"
#include "HResultAssertions.h"
#include "LineDecoder.h"
#include "LineDecoderTestSupport.h"
#include "OuterObject.h"
#include "RecordingNotify.h"
#include "SingleInterfaceObject.h"
#include "SourceTestSupport.h"
#include "StackObject.h"
#include "VbiSink.h"

namespace {

using ttxtest::HrText;
using ttxtest::Line;
using ttxtest::Packet;

// Unit name under which the filter writes its log entries; every CountEntries check below selects
// entries by this name, the HRESULT and the step text.
constexpr char kUnit[] = "VbiSink";
// File that each fixture's CScopedTestLog opens, so every test reads only the log entries written
// during its own run.
constexpr char kLogPath[] = "c:\\VbiSinkTest.log";
// Default distance in bytes between the starts of two lines, both in the media type's header and
// in the buffers that LaidOut builds.
constexpr DWORD kLineStride = ttx::tools::kVbiLineSamples;  // 2048
// The dwTypeSpecificFlags bit that the sink reports as ST_CHANNEL_CHANGE;
// OtherTypeFlagsAreNoChannelChange shows that every other bit is ignored.
constexpr DWORD kChannelChangeFlag = 0x10;
// Step texts as the filter writes them into its log entries; a count only matches when the text
// agrees exactly, spaces included.
constexpr char kLocalizeStep[] = "((CVbiSinkFilter*)m_pFilter)->m_pgNotify.Localize( &pNotify )";
constexpr char kTeletextDataStep[] = "pNotify->TeletextData( iRows, Frame, (WST_STATUS)Status )";

// ---- The proxy/stub for the global interface table -------------------------------

class CProxyStubRegistration : public testing::Environment {
 public:
  // Runs once before any test; if registration fails, the ASSERT leaves SetUp early and
  // m_registered stays false.
  void SetUp() override {
    ASSERT_HR(ttxtest::RegisterDll(Path(), true), S_OK) << "DllRegisterServer of SourceProxyStub.dll";
    m_registered = true;
  }
  // Unregisters only what SetUp registered, so a failed registration does not also produce an
  // unregistration failure.
  void TearDown() override {
    if (m_registered) {
      EXPECT_HR(ttxtest::RegisterDll(Path(), false), S_OK);
    }
  }

 private:
  // TTX_SOURCE_PROXYSTUB_PATH comes from the build; WindowsPath turns it into the form that
  // RegisterDll expects.
  static std::wstring Path() { return ttxtest::WindowsPath(TTX_SOURCE_PROXYSTUB_PATH); }
  bool m_registered = false;
};

// Calling this at namespace scope registers the environment during static initialisation, before
// any test runs; gtest takes ownership of the object.
const testing::Environment* const kProxyStub = testing::AddGlobalTestEnvironment(new CProxyStubRegistration);

// ---- Media types -----------------------------------------------------------------

// A media type with its own format block.  Moved, never copied: the
// type's pbFormat points into `format`.
struct TestMediaType {
  TestMediaType() = default;
  // Moving the vector hands over its heap storage, so pbFormat still points at valid bytes after a
  // TestMediaType is returned by value.
  TestMediaType(TestMediaType&&) = default;
  TestMediaType(const TestMediaType&) = delete;
  AM_MEDIA_TYPE type{};
  std::vector<BYTE> format;
};

// Header of a raw VBI type: SamplesPerLine stays kLineStride whatever the stride, and BufferSize
// covers 32 lines, e.g. stride 2048 gives 65536.
KS_VBIINFOHEADER InfoHeader(DWORD stride, DWORD frequency) {
  KS_VBIINFOHEADER header{};
  header.StartLine = 6;
  header.EndLine = 21;
  header.SamplingFrequency = frequency;
  header.VideoStandard = KS_AnalogVideo_PAL_B;
  header.SamplesPerLine = kLineStride;
  header.StrideInBytes = stride;
  header.BufferSize = stride * 32;
  return header;
}

// Builds a VBI type whose format block is formatSize bytes: the header is copied in as far as it
// fits, and bytes past it are 0xCD filler. With formatSize 40, only 40 header bytes are copied and
// the filter must refuse the type.
TestMediaType VbiType(DWORD stride = kLineStride, DWORD frequency = ttx::vbi::kVbiSamplingRate,
                      size_t formatSize = sizeof(KS_VBIINFOHEADER)) {
  TestMediaType t;
  t.type.majortype = KSDATAFORMAT_TYPE_VBI;
  t.type.subtype = KSDATAFORMAT_SUBTYPE_RAW8;
  t.type.formattype = KSDATAFORMAT_SPECIFIER_VBI;
  t.type.bFixedSizeSamples = TRUE;
  // The sample size follows the same 32-line rule as the header's BufferSize.
  t.type.lSampleSize = stride * 32;
  t.format.assign(formatSize, 0xCD);
  const KS_VBIINFOHEADER header = InfoHeader(stride, frequency);
  std::memcpy(t.format.data(), &header, std::min(formatSize, sizeof header));
  t.type.cbFormat = static_cast<ULONG>(formatSize);
  // A zero-size block leaves the vector empty; pbFormat is set to null explicitly rather than
  // relying on what data() returns for an empty vector.
  t.type.pbFormat = t.format.empty() ? nullptr : t.format.data();
  return t;
}

// ---- Samples ---------------------------------------------------------------------

// `size` bytes that end where a no-access page begins.
class CGuardedBuffer {
 public:
  // Rounds size up to whole pages and reserves one more page, which is made no-access, then places
  // the data so that its last byte lies just before that page. With 4096-byte pages and size 3548:
  // one data page, 8192 bytes allocated, m_data = base + 548. Reads before m_data stay in readable
  // memory; only overruns past the end fault.
  explicit CGuardedBuffer(size_t size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t dataPages = (size + page - 1) / page;
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    if (!m_base || !VirtualProtect(m_base + dataPages * page, page, PAGE_NOACCESS, &old)) throw std::bad_alloc();
    m_data = m_base + dataPages * page - size;
    m_size = size;
  }
  // Size 0 together with MEM_RELEASE frees the whole reservation, including the guard page.
  ~CGuardedBuffer() { VirtualFree(m_base, 0, MEM_RELEASE); }
  CGuardedBuffer(const CGuardedBuffer&) = delete;
  CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;

  BYTE* Data() const { return m_data; }
  size_t Size() const { return m_size; }

 private:
  BYTE* m_base = nullptr;
  BYTE* m_data = nullptr;
  size_t m_size = 0;
};

// A media sample over test-owned properties; with or without IMediaSample2.
class CTestSample final : public IMediaSample2 {
 public:
  // The sample starts with one reference, owned by whoever creates it; Deliver and
  // ReceiveMultiplePassesEverySample drop it and expect the count to reach 0.
  CTestSample(const AM_SAMPLE2_PROPERTIES& properties, bool offersSample2)
      : m_properties(properties), m_offersSample2(offersSample2) {}

  // IMediaSample2 derives from IMediaSample, so one pointer serves all three IIDs; with
  // offersSample2 false, only the IMediaSample2 request fails, which drives the filter's
  // dropped-sample path.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMediaSample && !(m_offersSample2 && riid == IID_IMediaSample2)) {
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
  // Deletes at zero; the private destructor forces every sample onto the heap and every release
  // through Release.
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const ULONG count = --m_refs;
    if (count == 0) delete this;
    return count;
  }
  ULONG Refs() const { return m_refs; }

  // Copies no more than the caller asked for and no more than the stored struct holds, so a
  // smaller cbProperties gets a prefix.
  STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) noexcept override {
    if (!pbProperties) return E_POINTER;
    std::memcpy(pbProperties, &m_properties, std::min<size_t>(cbProperties, sizeof m_properties));
    return S_OK;
  }
  STDMETHODIMP SetProperties(DWORD, const BYTE*) noexcept override { return E_NOTIMPL; }

  // Hands back pbBuffer as stored, which is null in the NullBuffer case.
  STDMETHODIMP GetPointer(BYTE** ppBuffer) noexcept override {
    *ppBuffer = m_properties.pbBuffer;
    return S_OK;
  }
  // Both lengths are returned unchecked, even when negative or larger than the buffer; this is how
  // SampleCase presents contradictory descriptions.
  STDMETHODIMP_(LONG) GetSize() noexcept override { return m_properties.cbBuffer; }
  STDMETHODIMP_(LONG) GetActualDataLength() noexcept override { return m_properties.lActual; }
  // No times, not a preroll, no discontinuity; every setter answers E_NOTIMPL, so only the
  // properties and buffer given at construction are visible.
  STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) noexcept override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP IsSyncPoint() noexcept override { return S_OK; }
  STDMETHODIMP SetSyncPoint(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP IsPreroll() noexcept override { return S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP SetActualDataLength(LONG) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) noexcept override {
    *ppMediaType = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP IsDiscontinuity() noexcept override { return S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) noexcept override { return VFW_E_MEDIA_TIME_NOT_SET; }
  STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) noexcept override { return E_NOTIMPL; }

 private:
  ~CTestSample() = default;

  std::atomic<ULONG> m_refs{1};
  AM_SAMPLE2_PROPERTIES m_properties;
  bool m_offersSample2;
};

// Packet `n`: the sample packet with its first data byte numbering it.
Packet NumberedPacket(int n) {
  // Byte index 2 is overwritten with n; n stays below 256 in every test, so the numbers are
  // distinct and the decoded packets tell which line they came from.
  Packet packet = ttxtest::SamplePacket();
  packet[2] = static_cast<uint8_t>(n);
  return packet;
}

// The packet modulated into line samples; a decoder that works recovers the same bytes, which is
// what ExpectOneCall compares.
Line TeletextLine(const Packet& packet) { return ttxtest::Modulate(packet, ttxtest::SyntheticOptions()); }
// A flat line at level 40, carrying no teletext; LaidOut fills unused bytes with the same level,
// so gaps and cut tails also read as blank.
Line BlankLine() { return ttxtest::Flat(40); }

// Lines laid `stride` apart in a guarded buffer of `size` bytes (the lines
// are cut at the buffer's end), and a sample over them.
struct TestSampleData {
  // The sample's pbBuffer points into buffer, so a TestSampleData must outlive every sample made
  // from its properties.
  explicit TestSampleData(size_t size) : buffer(size) {}
  CGuardedBuffer buffer;
  AM_SAMPLE2_PROPERTIES properties{};
};

std::unique_ptr<TestSampleData> LaidOut(const std::vector<Line>& lines, size_t stride, size_t size) {
  auto data = std::make_unique<TestSampleData>(size);
  std::memset(data->buffer.Data(), 40, size);
  // Lines whose start would fall at or beyond size are skipped entirely.
  for (size_t n = 0; n < lines.size() && n * stride < size; ++n) {
    std::memcpy(data->buffer.Data() + n * stride, lines[n].data(), std::min(lines[n].size(), size - n * stride));
  }
  // cbData carries the struct size, as AM_SAMPLE2_PROPERTIES requires.
  data->properties.cbData = sizeof data->properties;
  data->properties.pbBuffer = data->buffer.Data();
  data->properties.cbBuffer = static_cast<LONG>(size);
  data->properties.lActual = static_cast<LONG>(size);
  return data;
}

// One kLineStride slot per line, e.g. three lines give a 6144-byte buffer holding nothing beyond
// the lines.
std::unique_ptr<TestSampleData> LaidOut(const std::vector<Line>& lines) {
  return LaidOut(lines, kLineStride, lines.size() * kLineStride);
}

// The bytes the consumer should receive: the packets back to back in row order; an empty list
// gives no bytes.
std::vector<uint8_t> Concatenated(const std::vector<Packet>& packets) {
  std::vector<uint8_t> bytes;
  for (const Packet& p : packets) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// ---- The fixture: one filter, its pin, a recording consumer --------------------------

class VbiSinkTest : public testing::Test {
 protected:
  // The filter is made through its own CreateInstance, not through COM registration, in a
  // multithreaded apartment. The pin's IMemInputPin and the filter's IWorldStandardTeletext are
  // taken once here, and m_notify holds the one reference that TearDown expects to find.
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_HR(CVbiSinkFilter::CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(m_filter.Receive())),
              S_OK);
    ASSERT_HR(m_filter->FindPin(L"Input", m_pin.Receive()), S_OK);
    ASSERT_HR(m_pin.As(m_input), S_OK);
    ASSERT_HR(m_filter.As(m_source), S_OK);
    m_notify.Attach(new CRecordingNotify());
  }

  // All interface pointers are released before the filter's own reference, so its last Release
  // must return 0; a higher count means the pin, the sample path or the table still holds the
  // filter. The global interface table is released while COM is still initialised.
  void TearDown() override {
    m_source.Release();
    m_input.Release();
    m_pin.Release();
    if (m_filter) {
      EXPECT_EQ(m_filter.Detach()->Release(), 0u) << "references to the filter left";
    }
    EXPECT_EQ(m_notify->Refs(), 1u) << "the filter kept the consumer";
    m_notify.Release();
    ReleaseGlobalInterfaceTable();
    CoUninitialize();
  }

  // Relies on the pin found by FindPin being a CVbiSinkInputPin; this gives the tests
  // CheckMediaType and SetMediaType, which IPin does not have.
  CVbiSinkInputPin& SinkPin() { return *static_cast<CVbiSinkInputPin*>(m_pin.Get()); }

  // Sets the media type on the pin without connecting it; the header's stride set here is what
  // later samples are cut into lines by.
  void AcceptType(DWORD stride = kLineStride) {
    const TestMediaType t = VbiType(stride);
    ASSERT_HR(SinkPin().SetMediaType(&t.type), S_OK);
  }

  void Advise() { ASSERT_HR(m_source->Advise(m_notify), S_OK); }

  // Receive of a sample over `data`; the pin MUST answer S_OK and let go of it.
  void Deliver(const TestSampleData& data, DWORD typeFlags = 0, bool offersSample2 = true) {
    // Works on a copy, so the type flags of one delivery never change the shared data that a test
    // may deliver again.
    AM_SAMPLE2_PROPERTIES properties = data.properties;
    properties.dwTypeSpecificFlags = typeFlags;
    CTestSample* sample = new CTestSample(properties, offersSample2);
    EXPECT_HR(m_input->Receive(sample), S_OK);
    // Any reference the pin took during Receive must be gone once Receive returns; 0 means the
    // sample was deleted.
    EXPECT_EQ(sample->Release(), 0u) << "the pin kept the sample";
  }

  // The one call received: `rows` packets as given, and `status`.
  void ExpectOneCall(const std::vector<Packet>& packets, WstStatus status) {
    // Exactly one call, with rows equal to the packet count; an empty list expects rows 0, no
    // bytes and only the status.
    const std::vector<CRecordingNotify::Call> calls = m_notify->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rows, static_cast<short>(packets.size()));
    EXPECT_EQ(calls[0].status, status);
    EXPECT_EQ(calls[0].bytes, Concatenated(packets));
  }

  // Declared first, so the log is open before the filter exists and is closed only after every
  // other member is destroyed.
  ttxtest::CScopedTestLog m_log{kLogPath};
  ComPtr<IBaseFilter> m_filter;
  ComPtr<IPin> m_pin;
  ComPtr<IMemInputPin> m_input;
  ComPtr<IWorldStandardTeletext> m_source;
  ComPtr<CRecordingNotify> m_notify;
};

// ---- Media types ----------------------------------------------------------------------

struct TypeCase {
  const char* name;
  TestMediaType (*make)();
  // The three entry points must agree, so a type that QueryAccept refuses can never be set.
  HRESULT expected;  // of CheckMediaType, QueryAccept and SetMediaType alike
};

// Each case changes one thing from the accepted type. A block longer than the header is accepted;
// a shorter block, a missing block or a rate differing by a single hertz is refused.
const TypeCase kTypeCases[] = {
    {"Accepted", [] { return VbiType(); }, S_OK},
    {"LargerFormatBlock", [] { return VbiType(kLineStride, ttx::vbi::kVbiSamplingRate, 200); }, S_OK},
    {"OtherMajorType", [] { auto t = VbiType(); t.type.majortype = MEDIATYPE_Video; return t; }, S_FALSE},
    {"OtherSubtype", [] { auto t = VbiType(); t.type.subtype = MEDIASUBTYPE_RGB8; return t; }, S_FALSE},
    {"OtherFormatType", [] { auto t = VbiType(); t.type.formattype = FORMAT_VideoInfo; return t; }, S_FALSE},
    {"FormatBlockOf40Bytes", [] { return VbiType(kLineStride, ttx::vbi::kVbiSamplingRate, 40); }, S_FALSE},
    {"NoFormatBlock", [] { return VbiType(kLineStride, ttx::vbi::kVbiSamplingRate, 0); }, S_FALSE},
    {"FormatSizeWithoutBlock", [] { auto t = VbiType(); t.type.pbFormat = nullptr; return t; }, S_FALSE},
    {"NtscSamplingRate", [] { return VbiType(kLineStride, 28636363); }, S_FALSE},
    {"OneHertzMore", [] { return VbiType(kLineStride, ttx::vbi::kVbiSamplingRate + 1); }, S_FALSE},
};

class VbiSinkTypeTest : public VbiSinkTest, public testing::WithParamInterface<TypeCase> {};

// Checks the same type through CheckMediaType, QueryAccept and SetMediaType in turn.
TEST_P(VbiSinkTypeTest, CheckQueryAcceptAndSetAgree) {
  const TestMediaType t = GetParam().make();
  EXPECT_HR(SinkPin().CheckMediaType(&t.type), GetParam().expected);
  EXPECT_HR(m_pin->QueryAccept(&t.type), GetParam().expected);
  EXPECT_HR(SinkPin().SetMediaType(&t.type), GetParam().expected);
}

// Test names come from the case names, so each name must be a unique, valid identifier.
INSTANTIATE_TEST_SUITE_P(Types, VbiSinkTypeTest, testing::ValuesIn(kTypeCases),
                         [](const testing::TestParamInfo<TypeCase>& param) { return std::string(param.param.name); });

// A format block claimed far larger than it is: only the 44-byte header is
// read, and the connection keeps only that much.
TEST_F(VbiSinkTest, ClaimedHugeFormatBlockIsReadOnlyToTheHeader) {
  // The block is exactly one header long and ends at the guard page; with cbFormat claimed as
  // 0x7FFFFFF0, any read past the header ends the program.
  CGuardedBuffer format(sizeof(KS_VBIINFOHEADER));
  const KS_VBIINFOHEADER header = InfoHeader(kLineStride, ttx::vbi::kVbiSamplingRate);
  std::memcpy(format.Data(), &header, sizeof header);
  TestMediaType t = VbiType();
  t.type.pbFormat = format.Data();
  t.type.cbFormat = 0x7FFFFFF0;
  EXPECT_HR(m_pin->QueryAccept(&t.type), S_OK);
  EXPECT_HR(SinkPin().SetMediaType(&t.type), S_OK);
}

TEST_F(VbiSinkTest, RefusedSetMediaTypeKeepsThePreviousStride) {
  Advise();
  AcceptType(kLineStride);
  // Half the stride at another rate: had the refused header been taken, lines would be read at
  // 1024-byte steps and the two packets would not come out intact.
  const TestMediaType refused = VbiType(kLineStride / 2, 28636363);
  EXPECT_HR(SinkPin().SetMediaType(&refused.type), S_FALSE);
  const auto data = LaidOut({TeletextLine(NumberedPacket(1)), TeletextLine(NumberedPacket(2))});
  Deliver(*data);
  ExpectOneCall({NumberedPacket(1), NumberedPacket(2)}, ST_OK);
}

TEST_F(VbiSinkTest, AcceptedSetMediaTypeReplacesTheStride) {
  Advise();
  AcceptType(kLineStride);
  // Three lines at 0, 2048 and 4096 in a 6144-byte buffer; a 4096-byte stride reads offsets 0 and
  // 4096 only, so packet 2 is skipped.
  AcceptType(2 * kLineStride);  // every other line from now on
  const auto data = LaidOut({TeletextLine(NumberedPacket(1)), TeletextLine(NumberedPacket(2)),
                             TeletextLine(NumberedPacket(3))});
  Deliver(*data);
  ExpectOneCall({NumberedPacket(1), NumberedPacket(3)}, ST_OK);
}

// ---- Receive ----------------------------------------------------------------------------

TEST_F(VbiSinkTest, NoTeletextAndNoChannelChangeMakeNoCall) {
  Advise();
  AcceptType();
  Deliver(*LaidOut({BlankLine(), BlankLine(), BlankLine()}));
  EXPECT_EQ(m_notify->Count(), 0u);
  EXPECT_EQ(m_log.Text(), "");
}

TEST_F(VbiSinkTest, ChannelChangeWithoutTeletextIsAStatusOnlyCall) {
  Advise();
  AcceptType();
  // Blank lines with the flag set give a call with 0 rows and the status alone.
  Deliver(*LaidOut({BlankLine(), BlankLine()}), kChannelChangeFlag);
  ExpectOneCall({}, ST_CHANNEL_CHANGE);
}

TEST_F(VbiSinkTest, OtherTypeFlagsAreNoChannelChange) {
  Advise();
  AcceptType();
  // Every bit except 0x10 is set, and the status is still ST_OK.
  Deliver(*LaidOut({TeletextLine(NumberedPacket(7))}), ~kChannelChangeFlag);
  ExpectOneCall({NumberedPacket(7)}, ST_OK);
}

TEST_F(VbiSinkTest, ChannelChangeTravelsWithThePackets) {
  Advise();
  AcceptType();
  // The blank line before the packet is skipped; the packet and the channel-change status arrive
  // in the same single call.
  Deliver(*LaidOut({BlankLine(), TeletextLine(NumberedPacket(5))}), kChannelChangeFlag);
  ExpectOneCall({NumberedPacket(5)}, ST_CHANNEL_CHANGE);
}

// 40 lines, every fourth without teletext: 30 packets, the first in line order.
TEST_F(VbiSinkTest, TheFirstThirtyTeletextLinesMakeTheFrame) {
  Advise();
  AcceptType();
  std::vector<Line> lines;
  std::vector<Packet> expected;
  for (int n = 0; n < 40; ++n) {
    if (n % 4 == 3) {
      lines.push_back(BlankLine());
      continue;
    }
    lines.push_back(TeletextLine(NumberedPacket(n)));
    if (expected.size() < 30) expected.push_back(NumberedPacket(n));
  }
  Deliver(*LaidOut(lines));
  ExpectOneCall(expected, ST_OK);
}

// Without a consumer the sample is decoded but nothing is logged; after Advise, only the second
// sample's packet arrives, so nothing from the first is held back for later.
TEST_F(VbiSinkTest, LinesAreDecodedWithoutAConsumer) {
  AcceptType();
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}), kChannelChangeFlag);
  EXPECT_EQ(m_log.Text(), "");
  Advise();
  Deliver(*LaidOut({TeletextLine(NumberedPacket(2))}));
  ExpectOneCall({NumberedPacket(2)}, ST_OK);
}

TEST_F(VbiSinkTest, StrideZeroGivesNoLines) {
  // With stride 0, no line is cut from the sample at all; the flag alone still produces a
  // status-only call.
  Advise();  // no media type set: the header, and so the stride, is 0
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}));
  EXPECT_EQ(m_notify->Count(), 0u);
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}), kChannelChangeFlag);
  ExpectOneCall({}, ST_CHANNEL_CHANGE);
}

// Samples whose description does not fit their buffer.  The buffer ends at a
// no-access page: reading past it ends the program.
struct SampleCase {
  const char* name;
  // Lines are always laid at kLineStride; a bufferSize smaller than two lines cuts them, as in
  // LaidOut's example.
  size_t bufferSize;  // bytes of the guarded buffer (two teletext lines, cut to it)
  // The stride given to AcceptType, which may differ from the layout stride.
  DWORD stride;
  // lActual and cbBuffer are written over the sample's properties after LaidOut has set both to
  // bufferSize.
  LONG lActual;       // as the sample claims
  LONG cbBuffer;      // as the sample claims
  bool nullBuffer;
  int packets;        // expected in the frame
};

// 4096 bytes: two kLineStride lines.
constexpr LONG kTwoLines = 2 * kLineStride;

const SampleCase kSampleCases[] = {
    {"Whole", kTwoLines, kLineStride, kTwoLines, kTwoLines, false, 2},
    {"ShorterThanOneLine", 1000, kLineStride, 1000, 1000, false, 0},
    {"LastLineCut", kLineStride + 1500, kLineStride, kLineStride + 1500, kLineStride + 1500, false, 1},
    {"ActualLengthBeyondBuffer", kTwoLines, kLineStride, 0x7FFFFFFF, kTwoLines, false, 2},
    {"BufferLengthBeyondActual", kTwoLines, kLineStride, kLineStride, 0x7FFFFFFF, false, 1},
    {"NegativeActualLength", kTwoLines, kLineStride, -1, kTwoLines, false, 0},
    {"NegativeBufferLength", kTwoLines, kLineStride, kTwoLines, -kTwoLines, false, 0},
    {"NullBuffer", kTwoLines, kLineStride, kTwoLines, kTwoLines, true, 0},
    {"StrideBeyondSample", kTwoLines, 1000000, kTwoLines, kTwoLines, false, 1},
    {"LargestStride", kTwoLines, 0xFFFFFFFF, kTwoLines, kTwoLines, false, 1},
};

class VbiSinkSampleTest : public VbiSinkTest, public testing::WithParamInterface<SampleCase> {};

TEST_P(VbiSinkSampleTest, NothingIsReadOutsideTheBuffer) {
  const SampleCase& c = GetParam();
  Advise();
  AcceptType(c.stride);
  // The layout stride stays kLineStride even when the case gives the header another stride.
  auto data = LaidOut({TeletextLine(NumberedPacket(1)), TeletextLine(NumberedPacket(2))}, kLineStride, c.bufferSize);
  // The sample's own description is overwritten here, independent of the real size of the guarded
  // buffer.
  data->properties.lActual = c.lActual;
  data->properties.cbBuffer = c.cbBuffer;
  if (c.nullBuffer) data->properties.pbBuffer = nullptr;
  Deliver(*data, kChannelChangeFlag);  // the flag makes a call even without packets
  std::vector<Packet> expected;
  for (int n = 1; n <= c.packets; ++n) expected.push_back(NumberedPacket(n));
  ExpectOneCall(expected, ST_CHANNEL_CHANGE);
}

INSTANTIATE_TEST_SUITE_P(Samples, VbiSinkSampleTest, testing::ValuesIn(kSampleCases),
                         [](const testing::TestParamInfo<SampleCase>& param) { return std::string(param.param.name); });

TEST_F(VbiSinkTest, SampleWithoutMediaSample2IsLoggedAndDropped) {
  Advise();
  AcceptType();
  // The sample is refused at the QueryInterface for IMediaSample2; Deliver still expects S_OK and
  // the sample released.
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}), kChannelChangeFlag, /*offersSample2=*/false);
  // A null sample is logged the same way and also answered with S_OK, which makes two entries
  // under the pSample2.Get() step.
  EXPECT_HR(m_input->Receive(nullptr), S_OK);
  EXPECT_EQ(m_notify->Count(), 0u);
  EXPECT_EQ(m_log.CountEntries(kUnit, E_POINTER, "pSample2.Get()"), 2) << m_log.Text();
}

TEST_F(VbiSinkTest, FailingConsumerIsLoggedAndStreamingGoesOn) {
  Advise();
  AcceptType();
  // From now on every TeletextData call returns E_UNEXPECTED.
  m_notify->SetResult(E_UNEXPECTED);
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}));
  Deliver(*LaidOut({TeletextLine(NumberedPacket(2))}));
  // Both samples still reach the consumer: a failure is logged under the TeletextData step only,
  // not under Localize, and streaming goes on.
  EXPECT_EQ(m_notify->Count(), 2u);
  EXPECT_EQ(m_log.CountEntries(kUnit, E_UNEXPECTED, kTeletextDataStep), 2) << m_log.Text();
  EXPECT_EQ(m_log.CountEntries(kUnit, E_UNEXPECTED, kLocalizeStep), 0);
}

TEST_F(VbiSinkTest, ReceiveMultiplePassesEverySample) {
  Advise();
  AcceptType();
  const auto first = LaidOut({TeletextLine(NumberedPacket(1))});
  const auto second = LaidOut({TeletextLine(NumberedPacket(2))});
  // Each sample starts with one reference owned by the test; the loop below drops it and expects
  // 0.
  IMediaSample* samples[] = {new CTestSample(first->properties, true), new CTestSample(second->properties, true)};
  // Starts at -1, so a pin that never writes the count fails the check below.
  long processed = -1;
  // Each sample makes its own call, in array order.
  EXPECT_HR(m_input->ReceiveMultiple(samples, 2, &processed), S_OK);
  EXPECT_EQ(processed, 2);
  for (IMediaSample* sample : samples) EXPECT_EQ(sample->Release(), 0u);
  const auto calls = m_notify->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].bytes, Concatenated({NumberedPacket(1)}));
  EXPECT_EQ(calls[1].bytes, Concatenated({NumberedPacket(2)}));
}

// ---- Advise and Unadvise ------------------------------------------------------------------

TEST_F(VbiSinkTest, SecondAdviseIsRefusedAndLogged) {
  // The second Advise is refused even with null; both refusals are logged, and the rejected
  // consumer gets no reference (its count stays 1).
  Advise();
  ComPtr<CRecordingNotify> other;
  other.Attach(new CRecordingNotify());
  EXPECT_HR(m_source->Advise(other), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_HR(m_source->Advise(nullptr), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_EQ(m_log.CountEntries(kUnit, VFW_E_ADVISE_ALREADY_SET, "VFW_E_ADVISE_ALREADY_SET"), 2) << m_log.Text();
  EXPECT_EQ(other->Refs(), 1u);
  AcceptType();
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}));
  EXPECT_EQ(m_notify->Count(), 1u) << "the first registration stays";
  EXPECT_EQ(other->Count(), 0u);
}

TEST_F(VbiSinkTest, AdviseNullWithoutConsumerDoesNothing) {
  // With nothing registered, Advise(nullptr) succeeds without logging; the Advise that follows
  // succeeds too, so the null registered nothing.
  EXPECT_HR(m_source->Advise(nullptr), S_OK);
  Advise();  // nothing was registered
  EXPECT_EQ(m_log.Text(), "");
}

// A consumer that cannot be marshalled: the table refuses it.
class CUnmarshalableNotify final : public ttxtest::CStackObject<IWorldStandardTeletextNotify, IMarshal> {
 public:
  STDMETHODIMP TeletextData(short, BYTE (*)[42], WstStatus) noexcept override { return S_OK; }

  STDMETHODIMP GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) noexcept override { return kRefusal; }
  STDMETHODIMP GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) noexcept override { return kRefusal; }
  STDMETHODIMP MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) noexcept override { return kRefusal; }
  STDMETHODIMP UnmarshalInterface(IStream*, REFIID, void**) noexcept override { return kRefusal; }
  STDMETHODIMP ReleaseMarshalData(IStream*) noexcept override { return kRefusal; }
  STDMETHODIMP DisconnectObject(DWORD) noexcept override { return kRefusal; }

  static constexpr HRESULT kRefusal = CO_E_NOT_SUPPORTED;
};

TEST_F(VbiSinkTest, RefusedRegistrationIsLoggedAndReturned) {
  CUnmarshalableNotify unmarshalable;
  // Whatever failure the table reports must come back unchanged, and be logged once with the same
  // HRESULT.
  const HRESULT hr = m_source->Advise(&unmarshalable);
  EXPECT_TRUE(FAILED(hr)) << HrText(hr);
  EXPECT_EQ(m_log.CountEntries(kUnit, hr, "m_pgNotify.Register(pNotify)"), 1) << m_log.Text();
  // No reference is kept on failure, and the next Advise succeeds because nothing was registered.
  EXPECT_EQ(unmarshalable.Refs(), 1u);
  Advise();  // no registration was kept
}

TEST_F(VbiSinkTest, UnadviseEndsDeliveryAndAllowsANewAdvise) {
  // Unadvise without a consumer is not an error.
  EXPECT_HR(m_source->Unadvise(), S_OK) << "nothing advised";
  Advise();
  EXPECT_GT(m_notify->Refs(), 1u) << "the table holds the consumer";
  AcceptType();
  // Revoking drops the table's references; after it, the consumer is back to the one reference the
  // fixture holds.
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_notify->Refs(), 1u);
  Deliver(*LaidOut({TeletextLine(NumberedPacket(1))}), kChannelChangeFlag);
  EXPECT_EQ(m_notify->Count(), 0u);
  // A second Unadvise is still S_OK, and a fresh Advise then works as the first did.
  EXPECT_HR(m_source->Unadvise(), S_OK);
  Advise();
  Deliver(*LaidOut({TeletextLine(NumberedPacket(2))}));
  ExpectOneCall({NumberedPacket(2)}, ST_OK);
  EXPECT_EQ(m_log.Text(), "");
}

TEST_F(VbiSinkTest, DestructionRevokesTheRegistration) {
  Advise();
  EXPECT_GT(m_notify->Refs(), 1u);
  // Mirrors TearDown's order by hand, so the consumer's count can be checked right after the
  // filter's last Release; TearDown then finds m_filter empty and skips that step.
  m_source.Release();
  m_input.Release();
  m_pin.Release();
  EXPECT_EQ(m_filter.Detach()->Release(), 0u);
  EXPECT_EQ(m_notify->Refs(), 1u);
}

// A consumer living in a single-threaded apartment is called there, through
// the proxy the global interface table hands the delivering thread.
TEST_F(VbiSinkTest, ConsumerInASingleThreadedApartmentIsCalledOnItsThread) {
  AcceptType();
  // Both events are manual-reset, so each stays signalled once set, whatever the order in which
  // the threads get to them.
  HANDLE advised = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ComPtr<CRecordingNotify> consumer;
  consumer.Attach(new CRecordingNotify());
  std::atomic<HRESULT> adviseResult{E_FAIL};
  DWORD staThread = 0;
  IWorldStandardTeletext* source = m_source.Get();  // free-threaded: any thread may call it
  std::thread sta([&] {
    staThread = GetCurrentThreadId();
    // advised is signalled even when initialisation fails, so the main thread never waits forever;
    // adviseResult then stays E_FAIL and the check below fails.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
      SetEvent(advised);
      return;
    }
    adviseResult = source->Advise(consumer);
    SetEvent(advised);
    // Pump until told to stop: calls into this apartment arrive as messages.
    while (MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    CoUninitialize();
  });
  WaitForSingleObject(advised, INFINITE);
  EXPECT_HR(adviseResult, S_OK);
  // Runs on the main, multithreaded thread; the call to the consumer travels through the proxy and
  // is dispatched by the apartment's pump.
  Deliver(*LaidOut({TeletextLine(NumberedPacket(9))}), kChannelChangeFlag);
  // Revoked before quit is set, so the apartment is still pumping while the registration and its
  // proxy go away.
  EXPECT_HR(m_source->Unadvise(), S_OK);
  SetEvent(quit);
  sta.join();
  CloseHandle(advised);
  CloseHandle(quit);

  // staThread was written before advised was set and is read after join, so this read sees the
  // value.
  const auto calls = consumer->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].threadId, staThread);
  EXPECT_NE(calls[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(calls[0].status, ST_CHANNEL_CHANGE);
  EXPECT_EQ(calls[0].bytes, Concatenated({NumberedPacket(9)}));
  EXPECT_EQ(consumer->Refs(), 1u) << "the proxy's references are gone";
  EXPECT_EQ(m_log.Text(), "");
}

// ---- The filter and its pin as DirectShow objects ------------------------------------------

bool Offers(IUnknown* object, REFIID riid) {
  ComPtr<IUnknown> answer;
  // A successful HRESULT alone is not enough; the returned pointer must also be non-null.
  const HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(answer.Receive()));
  return SUCCEEDED(hr) && answer.Get() != nullptr;
}

TEST_F(VbiSinkTest, FilterInterfacesAndIdentity) {
  // The filter offers its own interfaces and IWorldStandardTeletext, but none of the pin's nor the
  // consumer's.
  for (const IID* iid : {&IID_IUnknown, &IID_IPersist, &IID_IMediaFilter, &IID_IBaseFilter, &IID_IWorldStandardTeletext}) {
    EXPECT_TRUE(Offers(m_filter, *iid));
  }
  for (const IID* iid : {&IID_IPin, &IID_IMemInputPin, &IID_IWorldStandardTeletextNotify}) {
    EXPECT_FALSE(Offers(m_filter, *iid));
  }
  ComPtr<IUnknown> viaFilter, viaSource;
  m_filter.As(viaFilter);
  m_source.As(viaSource);
  EXPECT_EQ(viaFilter.Get(), viaSource.Get()) << "one identity";
  CLSID clsid{};
  EXPECT_HR(m_filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_VelmorVbiSink);
  // Starts non-null so the test can see the filter clear it on failure.
  LPWSTR vendor = reinterpret_cast<LPWSTR>(1);
  EXPECT_HR(m_filter->QueryVendorInfo(&vendor), E_NOTIMPL);
  EXPECT_EQ(vendor, nullptr);
}

TEST_F(VbiSinkTest, OnePinNamedInput) {
  ComPtr<IEnumPins> pins;
  ASSERT_HR(m_filter->EnumPins(pins.Receive()), S_OK);
  IPin* got[2] = {};
  // 9 is a marker: Next must write the true count, 1, because the filter has one pin.
  ULONG fetched = 9;
  EXPECT_HR(pins->Next(2, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], m_pin.Get());
  got[0]->Release();
  EXPECT_HR(pins->Next(1, got, nullptr), S_FALSE);
  EXPECT_HR(pins->Reset(), S_OK);
  // Skipping two with only one pin is S_FALSE.
  EXPECT_HR(pins->Skip(2), S_FALSE);
  EXPECT_HR(pins->Reset(), S_OK);
  ComPtr<IEnumPins> clone;
  // pins was reset just before, so the clone starts at the first pin and Next succeeds.
  ASSERT_HR(pins->Clone(clone.Receive()), S_OK);
  EXPECT_HR(clone->Next(1, got, nullptr), S_OK);
  got[0]->Release();

  IPin* missing = reinterpret_cast<IPin*>(1);
  // An unknown name fails and writes null over the marker.
  EXPECT_HR(m_filter->FindPin(L"VBI", &missing), VFW_E_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);

  LPWSTR id = nullptr;
  ASSERT_HR(m_pin->QueryId(&id), S_OK);
  EXPECT_STREQ(id, L"Input");
  // QueryId's string is the caller's to free with CoTaskMemFree.
  CoTaskMemFree(id);
  PIN_INFO info{};
  ASSERT_HR(m_pin->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.pFilter, m_filter.Get());
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  EXPECT_STREQ(info.achName, L"Input");
  // QueryPinInfo adds a reference to the filter that the caller must drop.
  info.pFilter->Release();
  EXPECT_FALSE(Offers(m_pin, IID_IBaseFilter));
  EXPECT_HR(m_pin->QueryInternalConnections(nullptr, nullptr), E_NOTIMPL);
  EXPECT_HR(m_input->ReceiveCanBlock(), S_OK);
  EXPECT_HR(m_pin->EndOfStream(), S_OK);
  EXPECT_HR(m_pin->NewSegment(0, 10000000, 1.0), S_OK);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_HR(m_pin->EnumMediaTypes(types.Receive()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  EXPECT_HR(types->Next(1, &type, nullptr), S_FALSE) << "an input pin without preferred types";
  EXPECT_EQ(type, nullptr);
}

// The class ID is checked only when the allocator offers IPersist; the second GetAllocator must
// return the same object.
TEST_F(VbiSinkTest, AllocatorIsQuartzsMemoryAllocator) {
  ComPtr<IMemAllocator> allocator;
  ASSERT_HR(m_input->GetAllocator(allocator.Receive()), S_OK);
  ASSERT_NE(allocator.Get(), nullptr);
  CLSID clsid{};
  ComPtr<IPersist> persist;
  if (SUCCEEDED(allocator.As(persist)) && SUCCEEDED(persist->GetClassID(&clsid))) {
    EXPECT_TRUE(clsid == CLSID_MemoryAllocator);
  }
  ComPtr<IMemAllocator> again;
  ASSERT_HR(m_input->GetAllocator(again.Receive()), S_OK);
  EXPECT_EQ(again.Get(), allocator.Get());
  ALLOCATOR_PROPERTIES properties{};
  EXPECT_HR(m_input->GetAllocatorRequirements(&properties), E_NOTIMPL);
  EXPECT_HR(m_input->NotifyAllocator(allocator, TRUE), S_OK);
  // Any allocator is accepted, but a null one is E_POINTER.
  EXPECT_HR(m_input->NotifyAllocator(nullptr, TRUE), E_POINTER);
}

TEST_F(VbiSinkTest, StatesAndClock) {
  // Starts at State_Running so that GetState's write of State_Stopped is seen.
  FILTER_STATE state = State_Running;
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_HR(m_filter->Pause(), S_OK);
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  EXPECT_HR(m_filter->Run(1234), S_OK);
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  EXPECT_HR(m_filter->Stop(), S_OK);
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);

  ComPtr<IReferenceClock> clock;
  ASSERT_HR(clock.CreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  EXPECT_HR(m_filter->SetSyncSource(clock), S_OK);
  ComPtr<IReferenceClock> got;
  EXPECT_HR(m_filter->GetSyncSource(got.Receive()), S_OK);
  EXPECT_EQ(got.Get(), clock.Get());
  // Clearing the clock makes GetSyncSource return null again.
  EXPECT_HR(m_filter->SetSyncSource(nullptr), S_OK);
  EXPECT_HR(m_filter->GetSyncSource(got.Receive()), S_OK);
  EXPECT_EQ(got.Get(), nullptr);
}

// An output pin for ReceiveConnection: only its direction is ever asked.
class CTestOutputPin final : public CSingleInterfaceObject<IPin> {
 public:
  // The reference count (reading it adds one reference and drops it again).
  ULONG Refs() {
    // Adds a reference and drops it again; Release's return is then the count as it was before the
    // call.
    AddRef();
    return Release();
  }

  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) noexcept override {
    *pPinDir = PINDIR_OUTPUT;
    return S_OK;
  }
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP Disconnect() noexcept override { return E_NOTIMPL; }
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
};

// A refused type and a connection from the pin itself both fail first. Connect on an input pin is
// E_UNEXPECTED, and a connection is refused while the filter is paused. Once stopped, the 100-byte
// block is accepted, but only the header is kept as the connection's type.
TEST_F(VbiSinkTest, ConnectionFromAnOutputPin) {
  ComPtr<CTestOutputPin> upstream;
  upstream.Attach(new CTestOutputPin());
  const TestMediaType refused = VbiType(kLineStride, 28636363);
  EXPECT_HR(m_pin->ReceiveConnection(upstream, &refused.type), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_HR(m_pin->ReceiveConnection(m_pin, &refused.type), VFW_E_INVALID_DIRECTION);
  EXPECT_HR(m_pin->Connect(upstream, nullptr), E_UNEXPECTED);
  const TestMediaType accepted = VbiType(kLineStride, ttx::vbi::kVbiSamplingRate, 100);
  ASSERT_HR(m_filter->Pause(), S_OK);
  EXPECT_HR(m_pin->ReceiveConnection(upstream, &accepted.type), VFW_E_NOT_STOPPED);
  ASSERT_HR(m_filter->Stop(), S_OK);

  IPin* peer = reinterpret_cast<IPin*>(1);
  EXPECT_HR(m_pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(peer, nullptr);
  ASSERT_HR(m_pin->ReceiveConnection(upstream, &accepted.type), S_OK);
  EXPECT_HR(m_pin->ReceiveConnection(upstream, &accepted.type), VFW_E_ALREADY_CONNECTED);
  ASSERT_HR(m_pin->ConnectedTo(&peer), S_OK);
  EXPECT_EQ(peer, upstream.Get());
  peer->Release();

  AM_MEDIA_TYPE connection{};
  ASSERT_HR(m_pin->ConnectionMediaType(&connection), S_OK);
  EXPECT_TRUE(connection.majortype == KSDATAFORMAT_TYPE_VBI);
  EXPECT_TRUE(connection.formattype == KSDATAFORMAT_SPECIFIER_VBI);
  ASSERT_EQ(connection.cbFormat, sizeof(KS_VBIINFOHEADER)) << "the header, not the whole block";
  // The kept header must equal the first header-sized bytes of the block that was offered.
  EXPECT_EQ(std::memcmp(connection.pbFormat, accepted.format.data(), sizeof(KS_VBIINFOHEADER)), 0);
  FreeMediaTypeContents(connection);

  ASSERT_HR(m_filter->Run(0), S_OK);
  // Disconnect needs a stopped filter; the second Disconnect finds nothing and gives S_FALSE.
  EXPECT_HR(m_pin->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_HR(m_filter->Stop(), S_OK);
  EXPECT_HR(m_pin->Disconnect(), S_OK);
  EXPECT_HR(m_pin->Disconnect(), S_FALSE);
  // Disconnecting let go of every reference the pin had taken on upstream.
  EXPECT_EQ(upstream->Refs(), 1u);
  EXPECT_HR(m_pin->ConnectionMediaType(&connection), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(connection.pbFormat, nullptr);
}

TEST_F(VbiSinkTest, AggregatedFilterCountsOnItsOuterObject) {
  ttxtest::COuter outer;
  void* refused = reinterpret_cast<void*>(1);
  // When aggregated, the filter can only be created for IUnknown; any other IID fails and nulls
  // the out pointer.
  EXPECT_HR(CVbiSinkFilter::CreateInstance(&outer, IID_IBaseFilter, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  const LONG locks = ttx::com::ModuleLockCount();
  ASSERT_HR(CVbiSinkFilter::CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  // The inner object holds one module lock for as long as it lives.
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks + 1);

  ComPtr<IBaseFilter> filter;
  ASSERT_HR(outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.Receive())), S_OK);
  // References taken through the filter's interfaces land on the outer object, whose count goes
  // from 1 to 2.
  EXPECT_EQ(outer.Refs(), 2u) << "the filter's interfaces count on the outer object";
  ComPtr<IUnknown> identity;
  ASSERT_HR(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Receive())), S_OK);
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
  identity.Release();
  ComPtr<IPin> pin;
  ASSERT_HR(filter->FindPin(L"Input", pin.Receive()), S_OK);
  EXPECT_EQ(outer.Refs(), 3u) << "so do its pins'";
  pin.Release();
  filter.Release();
  EXPECT_EQ(outer.Refs(), 1u);
  // The outer object's own reference is the last one; releasing the inner object frees the filter
  // and gives back its module lock.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(ttx::com::ModuleLockCount(), locks);
}

// The filter in Wine's filter graph: it joins under its name, follows the
// graph's state changes and leaves again.  (The capture graph end to end,
// with a connected capture filter, is the acquisition tests' business.)
TEST_F(VbiSinkTest, JoinsARealFilterGraph) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_HR(graph.CreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_HR(graph->AddFilter(m_filter, L"VBI Sink"), S_OK);
  FILTER_INFO info{};
  ASSERT_HR(m_filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"VBI Sink");
  EXPECT_NE(info.pGraph, nullptr);
  // QueryFilterInfo adds a reference to the graph that the caller must drop.
  if (info.pGraph) info.pGraph->Release();
  ComPtr<IBaseFilter> found;
  ASSERT_HR(graph->FindFilterByName(L"VBI Sink", found.Receive()), S_OK);
  EXPECT_EQ(found.Get(), m_filter.Get());
  found.Release();

  ComPtr<IMediaControl> control;
  ASSERT_HR(graph.As(control), S_OK);
  // Run may return S_FALSE while the graph is still moving into the running state, so only success
  // is checked.
  EXPECT_TRUE(SUCCEEDED(control->Run()));
  FILTER_STATE state = State_Stopped;
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  ComPtr<IReferenceClock> clock;
  EXPECT_HR(m_filter->GetSyncSource(clock.Receive()), S_OK);
  EXPECT_NE(clock.Get(), nullptr) << "the graph hands its clock to the filter";
  clock.Release();
  EXPECT_HR(control->Stop(), S_OK);
  EXPECT_HR(m_filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  control.Release();

  ASSERT_HR(graph->RemoveFilter(m_filter), S_OK);
  // After removal the filter reports no graph.
  ASSERT_HR(m_filter->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(info.pGraph, nullptr);
}

}  // namespace

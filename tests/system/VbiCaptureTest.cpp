// The test video capture device (tools/vbicapture) under Wine: listed by the
// system device enumerator and created through its moniker, its pin "2"
// offering the raw VBI type, and, connected directly to Wine's sample
// grabber in a running graph, delivering the configured source field by
// field: a dump file's packets as modulated lines, a .vbi capture's lines as
// they are, black lines without a source; the configured sample flagged as a
// channel change.
#include <dshow.h>
#include <qedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureDevices.h"
#include "ComPtr.h"
#include "DumpFile.h"
#include "HostProcess.h"
#include "HResultAssertions.h"
#include "StackObject.h"
#include "StdioFile.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "VbiCaptureSettings.h"
#include "VbiModulator.h"

namespace {

using namespace std::chrono_literals;
using ttx::tools::kVbiFieldLines;
using ttx::tools::kVbiLineSamples;
using ttx::Widen;
using ttxtest::WaitFor;

constexpr size_t kFieldSize = size_t{kVbiFieldLines} * kVbiLineSamples;
constexpr wchar_t kSecondDevice[] = L"Velmor Test VBI Capture 2";

// Wine's qedit sample grabber; mingw declares its interfaces, not its class.
constexpr CLSID kSampleGrabberClass = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const GUID kTypeVbi = {0xF72A76E1, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
const GUID kSubtypeRaw8 = {0xCA20D9A0, 0x3E3E, 0x11D1, {0x9B, 0xF9, 0x00, 0xC0, 0x4F, 0xBB, 0xDE, 0xBF}};
const GUID kSpecifierVbi = {0xF72A76E0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};


// ---- Files ------------------------------------------------------------------

// Packet `index`: 42 bytes that differ from every other packet's.
std::vector<uint8_t> Packet(int index) {
  std::vector<uint8_t> packet(ttx::kPacketSize);
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(index * 43 + static_cast<int>(i) + 1);
  return packet;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  ttx::tools::UniqueFile file = ttx::tools::OpenFile(path, "wb", &error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
}

// A dump file with one record per entry of `rows`, stamped 20 ms apart,
// numbering its packets from 0 across the records.
std::vector<uint8_t> DumpBytes(const std::vector<int>& rows) {
  ttx::CMemoryByteSink sink;
  ttx::CDumpWriter writer(sink);
  EXPECT_TRUE(writer.WriteHeader());
  int next = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<uint8_t> packets;
    for (int i = 0; i < rows[r]; ++i) {
      const std::vector<uint8_t> packet = Packet(next++);
      packets.insert(packets.end(), packet.begin(), packet.end());
    }
    EXPECT_TRUE(writer.WriteRecord(static_cast<uint32_t>(20 * r), rows[r],
                                   reinterpret_cast<const uint8_t(*)[ttx::kPacketSize]>(packets.data())))
        << writer.Fault().message;
  }
  return sink.Bytes();
}

// A field whose first lines carry packets `first`, `first + 1`, ... (`count`
// of them) modulated as the device modulates them, the others black.
std::vector<uint8_t> ModulatedField(int first, int count) {
  ttx::tools::CVbiModulator modulator{ttx::tools::VbiModulatorOptions{}};
  std::vector<uint8_t> field(kFieldSize);
  for (int line = 0; line < kVbiFieldLines; ++line) {
    uint8_t* samples = field.data() + static_cast<size_t>(line) * kVbiLineSamples;
    if (line < count) {
      modulator.ModulateLine(Packet(first + line).data(), samples, kVbiLineSamples);
    } else {
      modulator.BlankLine(samples, kVbiLineSamples);
    }
  }
  return field;
}

// ---- Registry ---------------------------------------------------------------

// The configuration of `device`: `sourceFile` (none when empty) and the
// channel-change sample (none when 0).
void ConfigureDevice(const wchar_t* device, const std::wstring& sourceFile, DWORD channelChangeSample) {
  const std::wstring keyName = std::wstring(kVbiCaptureKey) + L"\\" + device;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyName.c_str());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (!sourceFile.empty()) {
    RegSetValueExW(key, kVbiCaptureSourceFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(sourceFile.c_str()),
                   static_cast<DWORD>((sourceFile.size() + 1) * sizeof(wchar_t)));
  }
  if (channelChangeSample != 0) {
    RegSetValueExW(key, kVbiCaptureChannelChangeValue, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&channelChangeSample), sizeof channelChangeSample);
  }
  RegCloseKey(key);
}

// ---- Devices ----------------------------------------------------------------

ComPtr<IPin> CapturePin(IBaseFilter* filter) {
  ComPtr<IPin> pin;
  EXPECT_HR(filter->FindPin(kVbiCapturePinId, pin.Receive()), S_OK);
  return pin;
}

// ---- Graph ------------------------------------------------------------------

struct ReceivedSample {
  std::vector<uint8_t> bytes;  // the sample's actual data
  DWORD typeSpecificFlags = 0;
  bool hasSample2 = false;
  DWORD tick = 0;  // GetTickCount at arrival
};

// The sample grabber's callback: keeps the first kKept samples.  Lives on
// the test's stack, longer than the graph.
class CSampleRecorder final : public ttxtest::CStackObject<ISampleGrabberCB> {
 public:
  static constexpr size_t kKept = 16;

  STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
    ReceivedSample received;
    received.tick = GetTickCount();
    BYTE* buffer = nullptr;
    if (SUCCEEDED(sample->GetPointer(&buffer))) {
      received.bytes.assign(buffer, buffer + std::max(sample->GetActualDataLength(), 0L));
    }
    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(sample2.Receive())))) {
      AM_SAMPLE2_PROPERTIES properties{};
      received.hasSample2 =
          SUCCEEDED(sample2->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)));
      received.typeSpecificFlags = properties.dwTypeSpecificFlags;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_samples.size() < kKept) m_samples.push_back(std::move(received));
    ++m_count;
    return S_OK;
  }
  STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

  size_t Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
  }
  std::vector<ReceivedSample> Samples() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_samples;
  }

 private:
  std::mutex m_lock;
  std::vector<ReceivedSample> m_samples;
  size_t m_count = 0;
};

// A filter graph holding the capture filter, its pin "2" connected directly
// to a sample grabber that reports to `recorder`.
class CCaptureGraph {
 public:
  CCaptureGraph(IBaseFilter* capture, CSampleRecorder& recorder) {
    EXPECT_HR(m_graph.CreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_HR(m_grabber.CreateInstance(kSampleGrabberClass, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    if (!m_graph || !m_grabber) return;
    ComPtr<ISampleGrabber> grabber;
    EXPECT_HR(m_grabber.As(grabber), S_OK);
    EXPECT_HR(grabber->SetCallback(&recorder, 0), S_OK);  // 0: SampleCB
    EXPECT_HR(m_graph->AddFilter(capture, L"Velmor Video Capture"), S_OK);
    EXPECT_HR(m_graph->AddFilter(m_grabber, L"Grabber"), S_OK);
    ComPtr<IPin> input;
    ComPtr<IEnumPins> pins;
    EXPECT_HR(m_grabber->EnumPins(pins.Receive()), S_OK);
    EXPECT_HR(pins->Next(1, input.Receive(), nullptr), S_OK);  // the grabber's input comes first
    m_connected = m_graph->ConnectDirect(CapturePin(capture), input, nullptr);
    EXPECT_HR(m_graph.As(m_control), S_OK);
  }
  ~CCaptureGraph() {
    if (m_control) m_control->Stop();
  }

  HRESULT Connected() const { return m_connected; }
  HRESULT Run() { return m_control ? m_control->Run() : E_POINTER; }
  HRESULT Stop() { return m_control ? m_control->Stop() : E_POINTER; }

 private:
  ComPtr<IGraphBuilder> m_graph;
  ComPtr<IBaseFilter> m_grabber;
  ComPtr<IMediaControl> m_control;
  HRESULT m_connected = E_FAIL;
};

// Runs the device's filter into a recorder until `count` samples arrived
// (or 10 s passed) and returns what arrived.
std::vector<ReceivedSample> Capture(IBaseFilter* filter, size_t count) {
  CSampleRecorder recorder;
  {
    CCaptureGraph graph(filter, recorder);
    EXPECT_HR(graph.Connected(), S_OK);
    EXPECT_HR(graph.Run(), S_OK);
    EXPECT_TRUE(WaitFor([&] { return recorder.Count() >= count; }, 10s)) << "samples: " << recorder.Count();
    EXPECT_HR(graph.Stop(), S_OK);
  }
  return recorder.Samples();
}

// ---- Tests ------------------------------------------------------------------

class VbiCaptureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), true), S_OK); }
  static void TearDownTestSuite() {
    EXPECT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), false), S_OK);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVbiCaptureKey);
  }
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(VbiCaptureTest, DeviceIsListedAndItsPin2OffersOnlyTheRawVbiType) {
  const std::vector<std::wstring> names = ttxtest::FriendlyNamesIn(CLSID_VideoInputDeviceCategory);
  EXPECT_NE(std::find(names.begin(), names.end(), kVbiCaptureDefaultDevice), names.end());
  ComPtr<IBaseFilter> filter = ttxtest::BindCaptureDevice(kVbiCaptureDefaultDevice);
  ASSERT_TRUE(filter);
  CLSID clsid{};
  EXPECT_HR(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VbiCaptureFilter);

  ComPtr<IPin> pin = CapturePin(filter);
  ASSERT_TRUE(pin);
  ComPtr<IPin> other;
  EXPECT_HR(filter->FindPin(L"VBI", other.Receive()), VFW_E_NOT_FOUND);
  EXPECT_HR(filter->FindPin(L"0", other.Receive()), VFW_E_NOT_FOUND);
  ComPtr<IEnumPins> pins;
  ASSERT_HR(filter->EnumPins(pins.Receive()), S_OK);
  ComPtr<IPin> listed;
  EXPECT_HR(pins->Next(1, listed.Receive(), nullptr), S_OK);
  EXPECT_EQ(listed.Get(), pin.Get());
  EXPECT_HR(pins->Next(1, other.Receive(), nullptr), S_FALSE);
  PIN_DIRECTION direction = PINDIR_INPUT;
  EXPECT_HR(pin->QueryDirection(&direction), S_OK);
  EXPECT_EQ(direction, PINDIR_OUTPUT);
  LPWSTR id = nullptr;
  ASSERT_HR(pin->QueryId(&id), S_OK);
  EXPECT_STREQ(id, L"2");
  CoTaskMemFree(id);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_HR(pin->EnumMediaTypes(types.Receive()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_HR(types->Next(1, &type, nullptr), S_OK);
  EXPECT_EQ(type->majortype, kTypeVbi);
  EXPECT_EQ(type->subtype, kSubtypeRaw8);
  EXPECT_EQ(type->formattype, kSpecifierVbi);
  ASSERT_EQ(type->cbFormat, 44u);
  const auto* header = reinterpret_cast<const DWORD*>(type->pbFormat);
  EXPECT_EQ(header[0], 7u);         // StartLine
  EXPECT_EQ(header[1], 22u);        // EndLine
  EXPECT_EQ(header[2], 35468950u);  // SamplingFrequency
  EXPECT_EQ(header[8], 2048u);      // SamplesPerLine
  EXPECT_EQ(header[9], 2048u);      // StrideInBytes
  EXPECT_EQ(header[10], kFieldSize);  // BufferSize
  EXPECT_HR(pin->QueryAccept(type), S_OK);
  reinterpret_cast<DWORD*>(type->pbFormat)[2] = 28636363;  // an NTSC card's rate
  EXPECT_HR(pin->QueryAccept(type), S_FALSE);
  CoTaskMemFree(type->pbFormat);
  CoTaskMemFree(type);
  AM_MEDIA_TYPE* more = nullptr;
  ULONG fetched = 7;
  EXPECT_HR(types->Next(1, &more, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

// A partial type given to the connection must fit the pin's one type.
TEST_F(VbiCaptureTest, ConnectionWithAnotherTypeIsRefused) {
  ComPtr<IBaseFilter> filter = ttxtest::BindCaptureDevice(kVbiCaptureDefaultDevice);
  ASSERT_TRUE(filter);
  ComPtr<IBaseFilter> grabber;
  ASSERT_HR(grabber.CreateInstance(kSampleGrabberClass, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IGraphBuilder> graph;
  ASSERT_HR(graph.CreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_HR(graph->AddFilter(filter, L"Capture"), S_OK);
  ASSERT_HR(graph->AddFilter(grabber, L"Grabber"), S_OK);
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> input;
  ASSERT_HR(grabber->EnumPins(pins.Receive()), S_OK);
  ASSERT_HR(pins->Next(1, input.Receive(), nullptr), S_OK);
  AM_MEDIA_TYPE video{};
  video.majortype = MEDIATYPE_Video;
  EXPECT_HR(graph->ConnectDirect(CapturePin(filter), input, &video), VFW_E_TYPE_NOT_ACCEPTED);
  AM_MEDIA_TYPE vbi{};
  vbi.majortype = kTypeVbi;
  EXPECT_HR(graph->ConnectDirect(CapturePin(filter), input, &vbi), S_OK);
  AM_MEDIA_TYPE connected{};
  ASSERT_HR(CapturePin(filter)->ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, kSubtypeRaw8);
  EXPECT_EQ(connected.cbFormat, 44u);
  CoTaskMemFree(connected.pbFormat);
}

// Records of 3, 20 and 0 packets: four fields a pass (the 20 packets fill
// one field and four lines of the next), looped, paced by the stamps.
TEST_F(VbiCaptureTest, DumpRecordsArriveAsModulatedFieldsAndTheConfiguredSampleIsAChannelChange) {
  const std::string dump = ttxtest::ScratchFile("vbicapture-records.dump");
  WriteFile(dump, DumpBytes({3, 20, 0}));
  ConfigureDevice(kVbiCaptureDefaultDevice, Widen(dump), 3);
  const std::vector<uint8_t> pass[] = {ModulatedField(0, 3), ModulatedField(3, 16), ModulatedField(19, 4),
                                       ModulatedField(0, 0)};
  ComPtr<IBaseFilter> filter = ttxtest::BindCaptureDevice(kVbiCaptureDefaultDevice);
  ASSERT_TRUE(filter);

  const std::vector<ReceivedSample> samples = Capture(filter, 9);
  ASSERT_GE(samples.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    EXPECT_TRUE(samples[i].bytes == pass[i % 4]) << "received " << samples[i].bytes.size() << " bytes, not field "
                                                 << i % 4 << " of the pass";
    EXPECT_TRUE(samples[i].hasSample2);
    EXPECT_EQ(samples[i].typeSpecificFlags, i + 1 == 3 ? kVbiChannelChangeFlag : 0u);
  }
  // A pass lasts 60 ms (stamps 0, 20, 40, then the next pass 20 ms later):
  // sample 9 is due 120 ms after sample 1.
  EXPECT_GE(samples[8].tick - samples[0].tick, 100u);
}

// A second device of the class, with its own configuration (a .vbi
// capture), while the default device has none (black lines).
TEST_F(VbiCaptureTest, SecondDeviceStreamsItsOwnSourceAndGoesAgain) {
  std::vector<uint8_t> capture(2 * 2 * kFieldSize + 1000);  // two frames and a cut third
  for (size_t i = 0; i < capture.size(); ++i) capture[i] = static_cast<uint8_t>(i * 7 + i / kFieldSize);
  const std::string vbi = ttxtest::ScratchFile("vbicapture-frames.vbi");
  WriteFile(vbi, capture);
  ASSERT_HR(ttxtest::InstallDll(ttxtest::VbiCapturePath(), true, kSecondDevice), S_OK);
  ConfigureDevice(kSecondDevice, Widen(vbi), 0);
  ConfigureDevice(kVbiCaptureDefaultDevice, L"", 0);
  const std::vector<std::wstring> names = ttxtest::FriendlyNamesIn(CLSID_VideoInputDeviceCategory);
  EXPECT_NE(std::find(names.begin(), names.end(), kSecondDevice), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), kVbiCaptureDefaultDevice), names.end());

  {
    ComPtr<IBaseFilter> second = ttxtest::BindCaptureDevice(kSecondDevice);
    ASSERT_TRUE(second);
    const std::vector<ReceivedSample> samples = Capture(second, 6);
    ASSERT_GE(samples.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("sample " + std::to_string(i + 1));
      const auto field = capture.begin() + static_cast<std::ptrdiff_t>((i % 4) * kFieldSize);
      EXPECT_TRUE(std::equal(samples[i].bytes.begin(), samples[i].bytes.end(), field, field + kFieldSize))
          << "received " << samples[i].bytes.size() << " bytes, not field " << i % 4 << " of the capture";
      EXPECT_EQ(samples[i].typeSpecificFlags, 0u);
    }
  }
  {
    ComPtr<IBaseFilter> first = ttxtest::BindCaptureDevice(kVbiCaptureDefaultDevice);
    ASSERT_TRUE(first);
    const std::vector<ReceivedSample> samples = Capture(first, 2);
    ASSERT_GE(samples.size(), 2u);
    EXPECT_TRUE(samples[1].bytes == ModulatedField(0, 0));
  }

  ASSERT_HR(ttxtest::InstallDll(ttxtest::VbiCapturePath(), false, kSecondDevice), S_OK);
  const std::vector<std::wstring> after = ttxtest::FriendlyNamesIn(CLSID_VideoInputDeviceCategory);
  EXPECT_EQ(std::find(after.begin(), after.end(), kSecondDevice), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), kVbiCaptureDefaultDevice), after.end());
}

struct BadSourceCase {
  const char* description;
  std::vector<uint8_t> bytes;  // the file's contents; none: no file
  bool firstFieldPlayed;       // the first record plays before the fault
};

// A source that cannot be played leaves the device live with black lines
// (a failed Pause would leave Wine's graph unreleasable), from the start or
// from its first bad record on.
TEST_F(VbiCaptureTest, SourceThatCannotBePlayedGivesBlackLines) {
  std::vector<uint8_t> badFirstRecord = DumpBytes({2});
  badFirstRecord[ttx::kDumpHeaderSize + 11] = 0x85;  // row count 0x0385 = 901
  badFirstRecord[ttx::kDumpHeaderSize + 12] = 0x03;
  std::vector<uint8_t> badSecondRecord = DumpBytes({2, 1});
  const size_t second = ttx::kDumpHeaderSize + ttx::kDumpRecordPrefixSize + 2 * ttx::kPacketSize;
  badSecondRecord[second] = 'X';  // not a record marker
  const BadSourceCase cases[] = {
      {"missing file", {}, false},
      {"capture shorter than a frame", std::vector<uint8_t>(2 * kFieldSize - 1, 90), false},
      {"dump without records", DumpBytes({}), false},
      {"dump whose first record has 901 rows", badFirstRecord, false},
      {"dump whose second record has a bad marker", badSecondRecord, true},
  };
  const std::vector<uint8_t> black = ModulatedField(0, 0);
  for (const BadSourceCase& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string path = ttxtest::ScratchFile("vbicapture-bad.vbi");
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    ConfigureDevice(kVbiCaptureDefaultDevice, Widen(path), 0);
    ComPtr<IBaseFilter> filter = ttxtest::BindCaptureDevice(kVbiCaptureDefaultDevice);
    ASSERT_TRUE(filter);
    const std::vector<ReceivedSample> samples = Capture(filter, 3);
    ASSERT_GE(samples.size(), 3u);
    EXPECT_TRUE(samples[0].bytes == (c.firstFieldPlayed ? ModulatedField(0, 2) : black));
    EXPECT_TRUE(samples[1].bytes == black);
    EXPECT_TRUE(samples[2].bytes == black);
  }
}

}  // namespace

// Fuzzes the server engine end to end: arbitrary frames through intake,
// assembly and commit (station 0), with resets, cache clears, sink
// registrations and setting changes between them, then every retrieval
// function over every key.  Nothing may crash or touch memory outside what
// it was given, and what the engine reports must agree with itself:
//   - every event it posts carries station 0 and fields in range;
//   - the frame recorder sees each frame exactly as it was passed;
//   - ClearCache announces a reload exactly when it says it deleted a cache;
//   - a page GetTeletextPage finds has a slot count above the subpage index
//     it returns, and its header names its magazine and page number; a page with no slots finds nothing; a page with slots finds
//     something;
//   - service data found is the row of the key asked; refused arguments
//     leave the outputs untouched.
//
// Input: one options byte (bit 0 Force Serial, bit 1 Ignore Update, bits
// 2-5 the start and direction of one subpage search per page), then frames
// until the input runs out:
//   rows     signed byte: the row count passed (0 and negatives included); a
//            positive count is cut to the packets left in the input
//   control  bits 0-2 the frame's status bits; bit 3 code the packets
//            (bytes 0-9 as Hamming 8/4 of their low nibble, the rest with odd
//            parity) so that headers and rows are found quickly; bit 4 pass
//            a null frame when rows <= 0; bits 5-7 an operation after the
//            frame (see RunOperation), which MAY take argument bytes
//   packets  rows * 42 bytes
// The input is capped at 64 KiB.
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TeletextEngine.h"

namespace {

using namespace ttx;

constexpr size_t kMaxInput = 1 << 16;
constexpr int16_t kStation = 0;
constexpr uint8_t kPoison = 0xA5;

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

// Reads the input front to back; past the end it yields zeros.
class CInput {
 public:
  CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  size_t Left() const { return m_at < m_size ? m_size - m_at : 0; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  const uint8_t* Take(size_t n) {
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Checks every event against the contracts of EngineEvents.h.
class CCheckedEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent event, uint32_t wParam, int32_t lParam) override {
    switch (event) {
      case EngineEvent::PageChanged:
      case EngineEvent::SubPageChanged:
      case EngineEvent::NumSubPagesChanged: {
        const PackedPageKey key = UnpackPageKey(wParam);
        Require(key.station == kStation, "page event for station 0");
        Require(key.magazine < kMagazines, "page event magazine 0-7");
        Require(lParam == 0, "page event lParam 0");
        break;
      }
      case EngineEvent::HeaderChanged:
        Require(UnpackHeaderStation(wParam) == kStation, "header event for station 0");
        Require(lParam >= kSerialHeader && lParam < kMagazines, "header event slot -1..7");
        break;
      case EngineEvent::ServiceDataChanged: {
        const PackedServiceDataKey key = UnpackServiceDataKey(wParam);
        Require(key.station == kStation, "service data event for station 0");
        Require(key.magazine < kMagazines, "service data event magazine 0-7");
        Require(key.packet == 30 || key.packet == 31, "service data event packet 30-31");
        Require(key.designationCode < 16, "service data event designation 0-15");
        Require(lParam == 0, "service data event lParam 0");
        break;
      }
      case EngineEvent::SpecialAdvise: {
        const PackedPageKey key = UnpackPageKey(wParam);
        Require(key.station == kStation && key.magazine < kMagazines, "special event key");
        const SpecialKind kind = UnpackSpecial(lParam).kind;
        Require(kind == SpecialKind::Epg || kind == SpecialKind::Subtitle ||
                    kind == SpecialKind::Newsflash,
                "special event names one kind");
        break;
      }
      case EngineEvent::AsyncChannelChange:
        Require(false, "no station request was made");
        break;
      default:
        Require(false, "event known");
    }
  }
};

// Checks that each frame reaches the recorder first and unchanged.
class CCheckedRecorder final : public IFrameRecorder {
 public:
  void Expect(int rows, const uint8_t (*frame)[kPacketSize]) {
    m_rows = rows;
    m_frame = frame;
    m_calls = 0;
  }
  void RecordFrame(int rows, const uint8_t (*frame)[kPacketSize]) override {
    Require(rows == m_rows && frame == m_frame, "recorder sees the frame as passed");
    ++m_calls;
  }
  int Calls() const { return m_calls; }

 private:
  int m_rows = 0;
  const uint8_t (*m_frame)[kPacketSize] = nullptr;
  int m_calls = 0;
};

// A frame in its own allocation of exactly `rows` packets, so that a read
// past its end is caught.
std::unique_ptr<uint8_t[][kPacketSize]> CopyFrame(const uint8_t* bytes, int rows, bool code) {
  auto frame = std::make_unique<uint8_t[][kPacketSize]>(static_cast<size_t>(rows));
  std::memcpy(frame.get(), bytes, static_cast<size_t>(rows) * kPacketSize);
  if (code) {
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < 10; ++i) frame[r][i] = Hamming84Encode(frame[r][i] & 0x0F);
      for (int i = 10; i < kPacketSize; ++i) frame[r][i] = WithOddParity(frame[r][i]);
    }
  }
  return frame;
}

SinkRef FakeSink(uint8_t n) {
  return reinterpret_cast<SinkRef>(static_cast<uintptr_t>(0x1000 + n * 16));
}

size_t CountOf(const std::vector<SinkRef>& sinks, SinkRef sink) {
  size_t n = 0;
  for (SinkRef s : sinks) n += s == sink;
  return n;
}

class CFuzzHarness {
 public:
  CCheckedEvents events;
  int reloads = 0;
  TeletextEngine engine{events, EngineHooks{{}, [this] { ++reloads; }}};
  CCheckedRecorder recorder;
  std::vector<SinkRef> copied;

  void ClearChecked(int16_t channel) {
    const int before = reloads;
    const bool deleted = engine.ClearCache(channel);
    Require(reloads - before == (deleted ? 1 : 0),
            "reload announced exactly when a cache was deleted");
  }

  // The operation of control bits 5-7.
  void RunOperation(int op, CInput& in) {
    switch (op) {
      case 0:
        break;
      case 1:
        engine.ResetAssembly();
        break;
      case 2:
        ClearChecked(-1);
        break;
      case 3: {
        const int16_t channel = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
        ClearChecked(channel);
        break;
      }
      case 4:
      case 5: {
        const uint8_t magazine = in.Byte() & 0x0F;  // 8-15 must be refused
        const uint8_t page = in.Byte();
        const uint8_t subPage = in.Byte();
        const SinkRef sink = FakeSink(in.Byte() & 0x07);
        uint8_t countBefore = 0, countAfter = 0;
        engine.GetNumSubPages(kStation, magazine, page, countBefore);
        engine.CopyPageSinks(kStation, magazine, page, copied);
        const size_t held = CountOf(copied, sink);
        if (op == 4) {
          const EngineResult r = engine.AddPageSink(kStation, magazine, page, subPage, sink);
          Require(r == (magazine < kMagazines ? EngineResult::Ok : EngineResult::BadArgument),
                  "AddPageSink accepts magazines 0-7 only");
          engine.CopyPageSinks(kStation, magazine, page, copied);
          Require(CountOf(copied, sink) == held + (r == EngineResult::Ok ? 1 : 0),
                  "AddPageSink appends one entry");
        } else {
          engine.RemovePageSink(kStation, magazine, page, subPage, sink);
          engine.CopyPageSinks(kStation, magazine, page, copied);
          Require(CountOf(copied, sink) == (held > 0 ? held - 1 : 0),
                  "RemovePageSink removes one entry");
        }
        engine.GetNumSubPages(kStation, magazine, page, countAfter);
        Require(countAfter == countBefore, "sink changes leave the slot count");
        engine.CopySubPageSinks(kStation, magazine, page, subPage, copied);
        break;
      }
      case 6: {
        const uint8_t magazine = in.Byte() & 0x0F;
        uint8_t row[kPacketSize];
        std::memset(row, kPoison, sizeof row);
        const EngineResult r = engine.GetHeaderRow(magazine, row);
        if (magazine < kMagazines) {
          Require(r == EngineResult::Ok, "GetHeaderRow takes magazines 0-7");
        } else {
          Require(r == EngineResult::BadArgument && row[0] == kPoison &&
                      row[kPacketSize - 1] == kPoison,
                  "GetHeaderRow refuses magazine 8+ leaving the row");
        }
        break;
      }
      case 7: {
        const uint8_t b = in.Byte();
        engine.SetForceSerial(b & 1);
        engine.SetIgnoreUpdate(b & 2);
        break;
      }
    }
  }

  void Feed(CInput& in) {
    while (!in.Empty()) {
      int rows = static_cast<int8_t>(in.Byte());
      const uint8_t control = in.Byte();
      if (rows > 0) {
        const size_t available = in.Left() / kPacketSize;
        if (static_cast<size_t>(rows) > available) rows = static_cast<int>(available);
      }
      std::unique_ptr<uint8_t[][kPacketSize]> frame;
      if (rows > 0)
        frame = CopyFrame(in.Take(static_cast<size_t>(rows) * kPacketSize), rows, control & 0x08);
      const uint8_t(*passed)[kPacketSize] = frame.get();
      static const uint8_t kNoPacket[1][kPacketSize] = {};
      if (rows <= 0 && !(control & 0x10)) passed = kNoPacket;  // a frame pointer with nothing in it
      recorder.Expect(rows, passed);
      engine.TeletextData(rows, passed, control & 0x07);
      Require(recorder.Calls() == 1, "recorder called once per frame");
      RunOperation(control >> 5, in);
    }
  }

  // Every page of station 0: the slot count and the subpages agree.
  void CheckPages(uint8_t start, int32_t bias) {
    auto out = std::make_unique<PageRecord>();
    for (int magazine = 0; magazine < kMagazines; ++magazine) {
      for (int page = 0; page < 256; ++page) {
        const uint8_t m = static_cast<uint8_t>(magazine), p = static_cast<uint8_t>(page);
        uint8_t count = kPoison;
        Require(engine.GetNumSubPages(kStation, m, p, count) == EngineResult::Ok,
                "GetNumSubPages of station 0");
        int found = 0;
        for (int index = 0; index < count; ++index) {
          uint8_t subPage = static_cast<uint8_t>(index);
          if (engine.GetTeletextPage(kStation, m, p, subPage, *out, -1) != EngineResult::Ok)
            continue;
          Require(subPage == index, "exact search keeps the subpage");
          CheckFiled(*out, magazine, page);
          ++found;
        }
        Require((count == 0) == (found == 0), "a page has slots exactly when a subpage is found");
        uint8_t subPage = start;
        if (engine.GetTeletextPage(kStation, m, p, subPage, *out, bias) == EngineResult::Ok) {
          Require(subPage < count, "returned subpage below the slot count");
          CheckFiled(*out, magazine, page);
        }
      }
    }
  }

  // Every stored subpage has a header naming the page it is filed under
  // (the first header is taken whole; updates merge parity-good bytes of
  // headers of the same page).  The subpage index is not checked: the
  // subpage number S1 + 10 * S2 is not one-to-one, so a nibble merged from
  // one header beside a nibble kept from another MAY name another index.
  static void CheckFiled(const PageRecord& page, int magazine, int number) {
    Require(!IsRowEmpty(page.Header), "stored subpage has a header");
    Require(PacketMagazine(page.Header) == magazine, "page filed under its magazine");
    Require(HeaderPageNumber(page.Header) == number, "page filed under its page number");
  }

  void CheckRefusals() {
    auto out = std::make_unique<PageRecord>();
    uint8_t subPage = 0, count = kPoison;
    Require(engine.GetTeletextPage(-1, 1, 0, subPage, *out, 0) == EngineResult::NotFound,
            "channel -1 finds nothing");
    Require(
        engine.GetTeletextPage(kStation, kMagazines, 0, subPage, *out, 0) == EngineResult::NotFound,
        "magazine 8 finds nothing");
    Require(engine.GetNumSubPages(-1, 1, 0, count) == EngineResult::BadArgument && count == kPoison,
            "GetNumSubPages refuses channel -1 leaving the count");
    Require(engine.GetNumSubPages(1, 1, 0, count) == EngineResult::Ok && count == 0,
            "station 1 has no pages");
  }

  void CheckServiceData() {
    uint8_t row[kPacketSize];
    for (int packet = 29; packet <= 32; ++packet) {
      for (int magazine = 0; magazine <= kMagazines; ++magazine) {
        for (int code = 0; code <= 16; ++code) {
          std::memset(row, kPoison, sizeof row);
          const EngineResult r =
              engine.GetServiceData(kStation, static_cast<uint8_t>(magazine),
                                    static_cast<uint8_t>(packet), static_cast<uint8_t>(code), row);
          if (r == EngineResult::Ok) {
            Require(packet >= 30 && packet <= 31 && magazine < kMagazines && code < 16,
                    "service data key in range");
            Require(PacketMagazine(row) == magazine && PacketNumber(row) == packet &&
                        DesignationCode(row) == code,
                    "service data row is the one asked for");
          } else {
            Require(r == EngineResult::NotFound, "service data found or not");
            Require(row[0] == kPoison && row[kPacketSize - 1] == kPoison,
                    "service data miss leaves the row");
          }
        }
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  CInput in(data, size);
  const uint8_t options = in.Byte();

  auto harness = std::make_unique<CFuzzHarness>();
  harness->engine.SetFrameRecorder(&harness->recorder);
  harness->engine.SetCurrentStation(kStation);
  harness->engine.SetForceSerial(options & 1);
  harness->engine.SetIgnoreUpdate(options & 2);
  harness->Feed(in);

  // The search's start and direction come from the options byte: revBias
  // -1, 0 or 1, from subpage 0, 1, 0x7F or 0xFF.
  static constexpr uint8_t kStarts[] = {0, 1, 0x7F, 0xFF};
  static constexpr int32_t kBiases[] = {-1, 0, 1, 0};
  harness->CheckPages(kStarts[(options >> 2) & 3], kBiases[(options >> 4) & 3]);
  harness->CheckRefusals();
  harness->CheckServiceData();
  harness->ClearChecked(kStation);
  harness->CheckPages(0, 0);
  return 0;
}

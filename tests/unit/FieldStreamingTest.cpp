// The test capture device's streaming loop on a fake clock: when each field
// goes out, and how the loop ends.
#include <gtest/gtest.h>

#include <vector>

#include "FieldStreaming.h"

namespace {

using ttx::tools::IVbiFieldSource;
using ttx::tools::StreamEnd;
using ttx::tools::VbiField;

struct Stamp {
  uint32_t stamp;
  bool newPass;
};

// Fields with the given stamps, then a fault.
class CStampSource final : public IVbiFieldSource {
 public:
  explicit CStampSource(std::vector<Stamp> stamps) : m_stamps(std::move(stamps)) {}
  bool Next(VbiField& field) override {
    if (m_next == m_stamps.size()) return false;
    field.stamp = m_stamps[m_next].stamp;
    field.newPass = m_stamps[m_next].newPass;
    field.lines[0] = static_cast<uint8_t>(m_next++);
    return true;
  }
  const std::string& Fault() const override { return m_fault; }

 private:
  std::vector<Stamp> m_stamps;
  size_t m_next = 0;
  std::string m_fault = "no more stamps";
};

// Time passes only while the loop waits; a stop request comes at `stopAt`.
class CFakeClock final : public ttx::IPlaybackClock {
 public:
  explicit CFakeClock(uint32_t start, uint32_t stopAt = UINT32_MAX) : m_now(start), m_stopAt(stopAt) {}
  uint32_t Now() override { return m_now; }
  bool WaitForStop(uint32_t milliseconds) override {
    if (m_now + milliseconds >= m_stopAt) return true;
    m_now += milliseconds;
    return false;
  }

 private:
  uint32_t m_now;
  uint32_t m_stopAt;
};

// Notes the clock at each delivery; refuses after `limit` fields.
class CTimesTarget final : public ttx::tools::IFieldTarget {
 public:
  CTimesTarget(CFakeClock& clock, size_t limit) : m_clock(clock), m_limit(limit) {}
  bool Deliver(const uint8_t* lines) override {
    times.push_back(m_clock.Now());
    fields.push_back(lines[0]);
    return times.size() < m_limit;
  }
  std::vector<uint32_t> times;
  std::vector<uint8_t> fields;

 private:
  CFakeClock& m_clock;
  size_t m_limit;
};

// Stamps 20 ms apart, a repeated stamp (a record split over two fields), a
// gap of a minute, a stamp that goes back, then a new pass; the clock starts
// just before it wraps.
TEST(FieldStreamingTest, FieldsAreDueByTheirStampsWithGapsCappedAndPassesJoined) {
  CStampSource source({{100, true}, {120, false}, {120, false}, {60120, false}, {50, false}, {100, true}});
  const uint32_t start = 0xFFFFFFF0u;
  CFakeClock clock(start);
  CTimesTarget target(clock, 100);
  EXPECT_EQ(ttx::tools::StreamFields(source, clock, target), StreamEnd::Fault);
  const std::vector<uint32_t> expected = {start,        start + 20,   start + 20,
                                          start + 1020, start + 1020, start + 1040};
  EXPECT_EQ(target.times, expected);
  EXPECT_EQ(target.fields, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST(FieldStreamingTest, StopRequestAndRefusalEndTheLoop) {
  {
    CStampSource source({{0, true}, {20, false}, {40, false}});
    CFakeClock clock(0, 30);
    CTimesTarget target(clock, 100);
    EXPECT_EQ(ttx::tools::StreamFields(source, clock, target), StreamEnd::Stopped);
    EXPECT_EQ(target.times, (std::vector<uint32_t>{0, 20}));
  }
  {
    CStampSource source({{0, true}, {20, false}, {40, false}});
    CFakeClock clock(0);
    CTimesTarget target(clock, 2);
    EXPECT_EQ(ttx::tools::StreamFields(source, clock, target), StreamEnd::Refused);
    EXPECT_EQ(target.fields, (std::vector<uint8_t>{0, 1}));
  }
}

}  // namespace

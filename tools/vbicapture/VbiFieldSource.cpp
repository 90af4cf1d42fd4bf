// The blank source, and the choice between the file sources (see
// VbiFieldSource.h).
#include "VbiFieldSource.h"


#include "DumpFieldSource.h"
#include "VbiFileFieldSource.h"

namespace ttx::tools {
namespace {

class CBlankFieldSource final : public IVbiFieldSource {
 public:
  // It never fails: stamps run 0, 20, 40 ms and so on, and only the first field, stamped 0, starts
  // a pass.
  bool Next(VbiField& field) override {
    for (int line = 0; line < kVbiFieldLines; ++line) {
      m_modulator.BlankLine(field.lines + static_cast<size_t>(line) * kVbiLineSamples, kVbiLineSamples);
    }
    field.stamp = m_stamp;
    field.newPass = m_stamp == 0;
    m_stamp += kVbiFieldPeriodMs;
    return true;
  }
  const std::string& Fault() const override { return m_fault; }

 private:
  CVbiModulator m_modulator{VbiModulatorOptions{}};
  uint32_t m_stamp = 0;
  std::string m_fault;  // never set: black lines cannot fail
};

}  // namespace

std::unique_ptr<IVbiFieldSource> MakeBlankFieldSource() { return std::make_unique<CBlankFieldSource>(); }

std::unique_ptr<IVbiFieldSource> OpenFieldSource(IByteSource& bytes, std::string* error) {
  // Checking for the header consumes bytes, so the data must go back to its start before either
  // source reads it; data that cannot rewind is refused.
  const bool dump = StartsWithDumpHeader(bytes);
  if (!bytes.Rewind()) {
    *error = "the file cannot be read from its start again";
    return nullptr;
  }
  if (dump) {
    auto records = std::make_unique<CDumpFieldSource>();
    // Open reads the header and first record, so a dump that fails here could not give a single
    // field.
    if (records->Open(bytes)) return records;
    *error = "dump file: " + records->Fault();
    return nullptr;
  }
  // Anything without the dump header is taken for a capture; data shorter than one frame then
  // fails Open.
  auto capture = std::make_unique<CVbiFileFieldSource>(bytes);
  if (capture->Open()) return capture;
  *error = capture->Fault();
  return nullptr;
}

}  // namespace ttx::tools

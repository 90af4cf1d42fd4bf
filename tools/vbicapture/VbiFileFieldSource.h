// The fields of a .vbi capture as they are: each frame of kVbiFrameLines
// lines gives its first field, then its second, a field every
// kVbiFieldPeriodMs.  A last frame cut short is not played; after the last
// whole frame the file starts again.
#pragma once

#include <vector>

#include "VbiFieldSource.h"

namespace ttx::tools {

class CVbiFileFieldSource final : public IVbiFieldSource {
 public:
  // `bytes` MUST outlive the source.
  explicit CVbiFileFieldSource(IByteSource& bytes);

  // Reads the first frame; false, with Fault() set, when there is no whole
  // frame to read.
  bool Open();

  bool Next(VbiField& field) override;
  const std::string& Fault() const override { return m_fault; }

 private:
  // Reads the next whole frame into m_frame; false at the end of the data
  // (or on a read failure, with m_fault set).
  bool ReadFrame();

  IByteSource& m_bytes;
  std::vector<uint8_t> m_frame;  // the frame being played, kVbiFrameSize bytes
  int m_nextField = 0;           // 0 or 1: the field of m_frame that Next delivers
  bool m_rewound = false;        // m_frame is the first frame of a new pass
  uint32_t m_stamp = 0;
  std::string m_fault;
};

}  // namespace ttx::tools

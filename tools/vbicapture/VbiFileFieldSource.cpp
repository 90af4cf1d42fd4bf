// The fields of a .vbi capture (see VbiFileFieldSource.h).
#include "VbiFileFieldSource.h"

#include <cstring>

namespace ttx::tools {

// m_frame is sized to one frame once and reused for every frame read.
CVbiFileFieldSource::CVbiFileFieldSource(IByteSource& bytes) : m_bytes(bytes), m_frame(kVbiFrameSize) {}

bool CVbiFileFieldSource::Open() {
  // Setting this first marks the first field delivered as the start of a pass.
  m_rewound = true;
  if (ReadFrame()) return true;
  // A short read leaves m_fault empty and gets this message; a read error keeps the message
  // ReadFrame set.
  if (m_fault.empty()) m_fault = "the .vbi capture holds no whole frame of " + std::to_string(kVbiFrameSize) + " bytes";
  return false;
}

bool CVbiFileFieldSource::Next(VbiField& field) {
  // Both fields of the current frame are out; after Open this is 0, so the first frame read is
  // played first.
  if (m_nextField == 2) {
    m_nextField = 0;
    if (!ReadFrame()) {
      // An empty fault means the data simply ended; a set one means a read error.
      if (!m_fault.empty()) return false;
      // The end: the first frame again (Open proved there is one).
      if (!m_bytes.Rewind()) {
        m_fault = "the .vbi capture cannot be read from its start again";
        return false;
      }
      if (!ReadFrame()) {
        if (m_fault.empty()) m_fault = "the .vbi capture lost its first frame";
        return false;
      }
      m_rewound = true;
    }
  }
  std::memcpy(field.lines, m_frame.data() + static_cast<size_t>(m_nextField) * kVbiFieldSize, kVbiFieldSize);
  field.stamp = m_stamp;
  // Only field 0 of a rewound frame starts a pass, and the mark is dropped at once so field 1 does
  // not.
  field.newPass = m_rewound && m_nextField == 0;
  m_rewound = false;
  // Stamps keep rising across passes: a two-frame file gives 0, 20, 40, 60, then 80 for the first
  // field again, marked newPass.
  m_stamp += kVbiFieldPeriodMs;
  ++m_nextField;
  return true;
}

bool CVbiFileFieldSource::ReadFrame() {
  size_t got = 0;
  if (!ReadFully(m_bytes, m_frame.data(), m_frame.size(), &got)) {
    m_fault = "reading the .vbi capture failed";
    return false;
  }
  // A trailing partial frame is treated as the end of the data with no fault, and its bytes are
  // never played.
  if (got < m_frame.size()) return false;
  m_nextField = 0;
  return true;
}

}  // namespace ttx::tools

// Dump records as fields of modulated lines (see DumpFieldSource.h).
#include "DumpFieldSource.h"

#include <algorithm>

namespace ttx::tools {

// The modulator uses default options, which give the clean, undegraded signal.
CDumpFieldSource::CDumpFieldSource() : m_modulator(VbiModulatorOptions{}), m_player(std::make_unique<CDumpPlayer>()) {}

// The first record is read here, so a file that is only a header, or is malformed, is refused by
// Open rather than by the first Next.
bool CDumpFieldSource::Open(IByteSource& bytes) {
  if (!m_player->Open(bytes) || m_player->Next(m_record) != CDumpPlayer::Step::Record) {
    m_fault = m_player->Fault().message;
    return false;
  }
  m_nextRow = 0;
  m_recordPending = true;
  return true;
}

bool CDumpFieldSource::Next(VbiField& field) {
  // A new record is fetched only once the previous one has given all its fields.
  if (!m_recordPending) {
    if (m_player->Next(m_record) != CDumpPlayer::Step::Record) {
      m_fault = m_player->Fault().message;
      return false;
    }
    m_nextRow = 0;
    m_recordPending = true;
  }
  // Every pass starts at the file's first record, right after its header.
  field.newPass = m_nextRow == 0 && m_record.offset == kDumpHeaderSize;
  field.stamp = m_record.stamp;
  // For example, a record of kVbiFieldLines + 3 packets gives one full field, then a field of 3
  // packet lines with the remaining lines blank.
  const int rows = std::min(m_record.rows - m_nextRow, kVbiFieldLines);
  for (int line = 0; line < kVbiFieldLines; ++line) {
    uint8_t* samples = field.lines + static_cast<size_t>(line) * kVbiLineSamples;
    if (line < rows) {
      m_modulator.ModulateLine(m_player->Frame().rows[m_nextRow + line], samples, kVbiLineSamples);
    } else {
      m_modulator.BlankLine(samples, kVbiLineSamples);
    }
  }
  m_nextRow += rows;
  // A record with zero rows gives exactly one blank field: 0 < 0 is false, so the next call
  // fetches the next record.
  m_recordPending = m_nextRow < m_record.rows;
  return true;
}

}  // namespace ttx::tools

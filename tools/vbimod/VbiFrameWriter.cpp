// Modulated packets as .vbi frames or bare lines.
#include "VbiFrameWriter.h"

namespace ttx::tools {

bool CheckFrameLayout(const VbiFrameLayout& layout, std::string* error) {
  // Raw lines take no frame layout, so packetsPerField is checked only for frames.
  if (!layout.rawLines && (layout.packetsPerField < 1 || layout.packetsPerField > kVbiFieldLines)) {
    *error = "packets per field must be from 1 to " + std::to_string(kVbiFieldLines);
    return false;
  }
  return true;
}

CVbiFrameWriter::CVbiFrameWriter(CVbiModulator& modulator, IByteSink& sink, const VbiFrameLayout& layout)
    : m_modulator(modulator), m_sink(sink), m_layout(layout) {
  m_buffer.resize(layout.rawLines ? kVbiLineSamples : kVbiFrameSize);
}

bool CVbiFrameWriter::Add(const uint8_t* packet) {
  // Packets are counted in both modes; m_units counts lines or frames.
  ++m_packets;
  if (m_layout.rawLines) {
    m_modulator.ModulateLine(packet, m_buffer.data(), m_buffer.size());
    ++m_units;
    // In raw mode each packet is written at once and nothing is pending.
    return m_sink.Write(m_buffer.data(), m_buffer.size());
  }
  m_pending.insert(m_pending.end(), packet, packet + kModulatedPacketSize);
  // A frame is written once it holds two fields' worth: with packetsPerField 4, that is 8 packets
  // or 336 bytes pending.
  if (m_pending.size() < static_cast<size_t>(2 * m_layout.packetsPerField * kModulatedPacketSize)) return true;
  return WriteFrame();
}

// With nothing pending no frame is written, so a packet count that fills whole frames leaves no
// trailing blank frame.
bool CVbiFrameWriter::Finish() { return m_pending.empty() || WriteFrame(); }

bool CVbiFrameWriter::WriteFrame() {
  const size_t waiting = m_pending.size() / kModulatedPacketSize;
  const size_t perField = static_cast<size_t>(m_layout.packetsPerField);
  for (size_t line = 0; line < kVbiFrameLines; ++line) {
    // Packet slot of this line: the first perField lines of each field.
    const size_t field = line / kVbiFieldLines, inField = line % kVbiFieldLines;
    const size_t slot = field * perField + inField;
    uint8_t* samples = m_buffer.data() + line * kVbiLineSamples;
    // At Finish fewer packets than slots may be waiting; the lines of the missing slots are
    // blanked.
    if (inField < perField && slot < waiting) {
      m_modulator.ModulateLine(m_pending.data() + slot * kModulatedPacketSize, samples, kVbiLineSamples);
    } else {
      m_modulator.BlankLine(samples, kVbiLineSamples);
    }
  }
  if (m_layout.frameCounter) {
    // The counter overwrites the last 4 samples of the frame's last line, little-endian; m_units
    // is read before the increment below, so frames are numbered from 0.
    for (int k = 0; k < 4; ++k) m_buffer[kVbiFrameSize - 4 + k] = static_cast<uint8_t>(m_units >> (8 * k));
  }
  m_pending.clear();
  ++m_units;
  return m_sink.Write(m_buffer.data(), m_buffer.size());
}

}  // namespace ttx::tools

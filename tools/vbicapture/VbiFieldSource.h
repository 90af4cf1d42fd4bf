// Where the test capture filter's samples come from: fields of raw VBI lines
// as a Bt8x8 card's VBI pin delivers them, one media sample per field.
//
// A field is kVbiFieldLines lines of kVbiLineSamples 8-bit samples at
// 35468950 Hz (the capture's lines 7-22).  Each field carries a time stamp in
// milliseconds on its source's own clock; only differences between the
// stamps of one pass through the source matter (see StreamFields).  Sources
// loop: at their end they start a new pass from their beginning.
//
// Portable, no <windows.h>.  One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DumpFile.h"
#include "VbiModulator.h"

namespace ttx::tools {

inline constexpr size_t kVbiFieldSize = size_t{kVbiFieldLines} * kVbiLineSamples;
inline constexpr uint32_t kVbiFieldPeriodMs = 20;  // 50 fields a second

struct VbiField {
  uint32_t stamp = 0;    // ms, the source's clock
  bool newPass = false;  // the first field of a pass through the source
  uint8_t lines[kVbiFieldSize] = {};
};

class IVbiFieldSource {
 public:
  virtual ~IVbiFieldSource() = default;
  // Fills `field` with the next field.  false when the source cannot go on
  // (the file turned out malformed or unreadable); Fault() says why, and
  // `field` MAY have been written.
  virtual bool Next(VbiField& field) = 0;
  virtual const std::string& Fault() const = 0;
};

// Black lines (the modulator's black level, no noise), a field every
// kVbiFieldPeriodMs: a card tuned to a channel without teletext.
std::unique_ptr<IVbiFieldSource> MakeBlankFieldSource();

// The source for the bytes of a file, told apart by their start: a dump
// file (its header "QORTTXDUMP") has its records' packets modulated into
// lines; anything else is read as a .vbi capture, frames of kVbiFrameLines
// lines whose two fields are delivered as they are.  `bytes` MUST outlive
// the source.  Null, with `*error` saying why, when the file cannot serve a
// single field: a .vbi shorter than one frame, a dump whose header or first
// record is malformed, or a read failure.
std::unique_ptr<IVbiFieldSource> OpenFieldSource(IByteSource& bytes, std::string* error);

}  // namespace ttx::tools

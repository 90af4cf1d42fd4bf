// CDumpRecorder: records every frame the engine receives into a dump file
// (format: server/core/DumpFile.h), one record per TeletextData call, time
// stamped with the millisecond tick count.
//
// The file is created (replacing one that exists) and given its 11-byte
// header at once, flushed, so a recording that cannot start is known at
// engine creation and recording then simply stays off.  Records go through
// the stdio stream's buffer and reach the disk when it fills and when the
// recorder is destroyed (with the engine).
//
// Decisions where the design leaves a choice:
//   - A frame whose row count the format cannot hold (negative, or above the
//     900 packets any source delivers) is not recorded: writing it would
//     make the file unreadable from that record on.  Frames of 0 rows, and
//     overflow frames, are recorded like any other.
//   - Once a write fails (disk full) nothing more is recorded; the file ends
//     with what reached it.  Nothing is reported: the server logs only
//     buffer overflows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "DumpFile.h"
#include "TeletextEngine.h"

class CDumpRecorder final : public ttx::IFrameRecorder {
 public:
  // A recorder writing to `path`, or null when the file cannot be created or
  // its header written.
  static std::unique_ptr<CDumpRecorder> Create(const std::wstring& path);
  ~CDumpRecorder();
  CDumpRecorder(const CDumpRecorder&) = delete;
  CDumpRecorder& operator=(const CDumpRecorder&) = delete;

  // IFrameRecorder: under the engine's assembly lock, one call at a time.
  void RecordFrame(int rows, const uint8_t (*frame)[ttx::kPacketSize]) override;

 private:
  explicit CDumpRecorder(std::FILE* file) : m_file(file) {}

  std::FILE* m_file;  // owned; closed by the destructor
  ttx::CStdioByteSink m_sink{m_file};
  ttx::CDumpWriter m_writer{m_sink};
};

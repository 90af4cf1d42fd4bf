// The recordings the export reads, as frames of packets in arrival order:
//   - a dump file, told by its header "QORTTXDUMP" whatever its name: one
//     frame per record;
//   - a .t42 archive (42-byte packets back to back): frames of
//     kDefaultPacketsPerField packets, as the importer paces them;
//   - a .vbi capture (frames of 32 lines x 2048 samples at 35468950 Hz):
//     each field's 16 lines sliced by the VBI sink's line decoder, one frame
//     per field, as the sink delivers them.
// A file that is not a dump is told by its name's extension, in any case;
// anything else is refused rather than guessed at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DumpFile.h"
#include "StdioFile.h"

namespace ttx::render {

enum class ArchiveKind : uint8_t { Dump, T42, VbiCapture };

// "dump file", ".t42 archive", ".vbi capture".
const char* ArchiveKindName(ArchiveKind kind);

class CArchiveReader {
 public:
  CArchiveReader();
  ~CArchiveReader();
  CArchiveReader(const CArchiveReader&) = delete;
  CArchiveReader& operator=(const CArchiveReader&) = delete;

  // Opens `path` and finds its kind.  false, with `*error` naming the file
  // and the reason, when it cannot be read, its kind cannot be told, or it
  // holds nothing of its kind (an empty or cut .t42 archive, a dump with a
  // bad header, a capture without a whole frame).
  bool Open(const std::string& path, std::string* error);

  ArchiveKind Kind() const { return m_kind; }

  // The next frame: `*rows` packets (0 MAY come from a dump) in frame.rows.
  // false at the end, with `*error` empty, or when the file turns out
  // malformed or unreadable, with `*error` saying where and why.
  bool Next(DumpFrame& frame, int* rows, std::string* error);

  // How far the reading has come, for a progress line: bytes read and the
  // file's size.
  uint64_t Position() const;
  uint64_t Size() const { return m_size; }

  class IFrames;  // one implementation per kind

 private:
  tools::UniqueFile m_file;
  std::unique_ptr<CStdioByteSource> m_bytes;
  std::unique_ptr<IFrames> m_frames;
  ArchiveKind m_kind = ArchiveKind::Dump;
  uint64_t m_size = 0;
};

}  // namespace ttx::render

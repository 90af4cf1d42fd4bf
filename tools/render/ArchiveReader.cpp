// The recordings the export reads (see ArchiveReader.h).
#include "ArchiveReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "LineDecoder.h"
#include "Pacing.h"
#include "T42Import.h"
#include "VbiFileFieldSource.h"

namespace ttx::render {

// Yields one archive kind's frames. It returns false at the end, or on a fault, with *error saying
// why.
class CArchiveReader::IFrames {
 public:
  virtual ~IFrames() = default;
  virtual bool Next(DumpFrame& frame, int* rows, std::string* error) = 0;
};

namespace {

class CDumpFrames final : public CArchiveReader::IFrames {
 public:
  explicit CDumpFrames(IByteSource& bytes) : m_reader(bytes) {}
  // Returns one record per frame. At the end of the dump it returns false with *error untouched,
  // and on a fault with the reader's message.
  bool Next(DumpFrame& frame, int* rows, std::string* error) override {
    DumpRecord record;
    const DumpStatus status = m_reader.Next(record, frame);
    *rows = status == DumpStatus::Record ? record.rows : 0;
    if (status == DumpStatus::Fault) *error = m_reader.Fault().message;
    return status == DumpStatus::Record;
  }

 private:
  CDumpReader m_reader;
};

class CT42Frames final : public CArchiveReader::IFrames {
 public:
  explicit CT42Frames(IByteSource& bytes) : m_reader(bytes) {}
  bool Next(DumpFrame& frame, int* rows, std::string* error) override {
    // A short read (fewer packets than asked) is the last frame. The call after it reads 0
    // packets, and that ends the pass.
    return m_reader.Next(frame, tools::kDefaultPacketsPerField, rows, error) && *rows > 0;
  }

 private:
  tools::CT42Reader m_reader;
};

// One pass through the capture: the field source starts over at the end of
// the file, which ends the pass here.
class CVbiFrames final : public CArchiveReader::IFrames {
 public:
  // The field buffer is allocated once and reused for every field.
  explicit CVbiFrames(IByteSource& bytes) : m_fields(bytes), m_field(std::make_unique<tools::VbiField>()) {}
  bool Open(std::string* error) {
    if (m_fields.Open()) return true;
    *error = m_fields.Fault();
    return false;
  }
  bool Next(DumpFrame& frame, int* rows, std::string* error) override {
    *rows = 0;
    if (!m_fields.Next(*m_field)) {
      *error = m_fields.Fault();
      return false;
    }
    // The first field also starts a pass, so only a later pass start (the source wrapping to the
    // file's beginning) ends the reading, with *error empty.
    if (m_field->newPass && m_started) return false;
    m_started = true;
    *rows = vbi::DecodeTeletextLines(m_field->lines, tools::kVbiFieldSize, tools::kVbiLineSamples, frame.rows,
                                     tools::kVbiFieldLines);
    return true;
  }

 private:
  tools::CVbiFileFieldSource m_fields;
  std::unique_ptr<tools::VbiField> m_field;
  bool m_started = false;
};

// Lower-cases the extension, so ".T42" matches ".t42". A name without an extension gives "".
std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

// The trailing return covers a value outside the enumeration.
const char* ArchiveKindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Dump: return "dump file";
    case ArchiveKind::T42: return ".t42 archive";
    case ArchiveKind::VbiCapture: return ".vbi capture";
  }
  return "archive";
}

CArchiveReader::CArchiveReader() = default;
CArchiveReader::~CArchiveReader() = default;

bool CArchiveReader::Open(const std::string& path, std::string* error) {
  std::error_code ec;
  // With an error code, a missing path reads as "not a folder", so OpenFile then reports why it
  // cannot be read.
  if (std::filesystem::is_directory(path, ec)) {
    *error = "cannot read " + path + ": it is a folder";
    return false;
  }
  m_file = tools::OpenFile(path, "rb", error);
  if (!m_file) return false;
  // A size that cannot be found counts as 0. Position then stays at 0, and a .t42 archive fails
  // CheckT42Size.
  m_size = std::filesystem::file_size(path, ec);
  if (ec) m_size = 0;
  m_bytes = std::make_unique<CStdioByteSource>(m_file.get());

  const std::string extension = LowerExtension(path);
  // The header test is made first, so a dump named .t42 or .vbi is still read as a dump. It
  // consumes bytes, so the file is rewound before any frame reader starts.
  const bool dump = StartsWithDumpHeader(*m_bytes);
  std::rewind(m_file.get());
  if (dump) {
    m_kind = ArchiveKind::Dump;
    m_frames = std::make_unique<CDumpFrames>(*m_bytes);
    return true;
  }
  if (extension == ".t42") {
    m_kind = ArchiveKind::T42;
    // m_kind is set even when the size check then refuses the archive.
    if (!tools::CheckT42Size(m_size, error)) {
      *error = path + ": " + *error;
      return false;
    }
    m_frames = std::make_unique<CT42Frames>(*m_bytes);
    return true;
  }
  if (extension == ".vbi") {
    m_kind = ArchiveKind::VbiCapture;
    auto frames = std::make_unique<CVbiFrames>(*m_bytes);
    if (!frames->Open(error)) {
      *error = path + ": " + *error;
      return false;
    }
    m_frames = std::move(frames);
    return true;
  }
  *error = "cannot tell what " + path +
           " holds: a dump file starts with \"QORTTXDUMP\", other recordings are named .t42 (packets) or .vbi "
           "(raw VBI frames)";
  return false;
}

bool CArchiveReader::Next(DumpFrame& frame, int* rows, std::string* error) {
  error->clear();
  // Clearing *error makes "false with *error empty" mean the end. Before a successful Open there
  // is no frame reader, and every call ends that way.
  return m_frames != nullptr && m_frames->Next(frame, rows, error);
}

uint64_t CArchiveReader::Position() const {
  if (!m_file) return 0;
  const long position = std::ftell(m_file.get());
  // An ftell failure gives 0. The clamp keeps the position within m_size, and when the size is
  // unknown (0), so is the position.
  return position < 0 ? 0 : std::min(static_cast<uint64_t>(position), m_size);
}

}  // namespace ttx::render

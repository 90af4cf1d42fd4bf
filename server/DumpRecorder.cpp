// CDumpRecorder: the dump file written while the engine lives.
#include "DumpRecorder.h"

#include <windows.h>

#include <new>

namespace {

// Records are small (13 bytes plus up to 30 packets in practice); a large
// buffer turns them into few big writes.
constexpr size_t kWriteBufferSize = 64 * 1024;

}  // namespace

std::unique_ptr<CDumpRecorder> CDumpRecorder::Create(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return nullptr;
  std::setvbuf(file, nullptr, _IOFBF, kWriteBufferSize);
  std::unique_ptr<CDumpRecorder> recorder(new (std::nothrow) CDumpRecorder(file));
  if (!recorder) {
    std::fclose(file);
    return nullptr;
  }
  if (!recorder->m_writer.WriteHeader() || std::fflush(file) != 0) return nullptr;
  return recorder;
}

CDumpRecorder::~CDumpRecorder() { std::fclose(m_file); }

void CDumpRecorder::RecordFrame(int rows, const uint8_t (*frame)[ttx::kPacketSize]) {
  // A refused or failed record leaves the file as it was (see the header).
  m_writer.WriteRecord(GetTickCount(), rows, frame);
}

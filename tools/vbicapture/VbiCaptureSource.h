// What one streaming run of a test capture device plays: the device's
// configuration (see VbiCaptureSettings.h) and the field source it names.
// A source file that cannot be played is explained through OutputDebugString
// (visible in Wine's debug output, channel debugstr) and replaced by black
// lines.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "DumpFile.h"
#include "VbiFieldSource.h"

class CVbiCaptureSource {
 public:
  CVbiCaptureSource() = default;
  ~CVbiCaptureSource();
  CVbiCaptureSource(const CVbiCaptureSource&) = delete;
  CVbiCaptureSource& operator=(const CVbiCaptureSource&) = delete;

  // Reads the configuration of device `device` and opens its source (see
  // VbiCaptureSettings.h).  S_OK, or E_OUTOFMEMORY.  Called once.
  HRESULT Open(const std::wstring& device) noexcept;

  ttx::tools::IVbiFieldSource& Fields() { return *m_fields; }
  // The sample (from 1) to flag as a channel change; 0 for none.
  DWORD ChannelChangeSample() const { return m_channelChangeSample; }

 private:
  // The source of the file at `path`, or black lines when it cannot serve.
  void OpenFile(const std::wstring& path);

  std::FILE* m_file = nullptr;
  std::optional<ttx::CStdioByteSource> m_bytes;  // over m_file
  std::unique_ptr<ttx::tools::IVbiFieldSource> m_fields;
  DWORD m_channelChangeSample = 0;
};

// Writes "vbicapture: " and the printf-formatted text, one line, to the
// debugger output.
void VbiCaptureTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

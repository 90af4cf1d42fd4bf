// A device's configuration and source (see VbiCaptureSource.h).
#include "VbiCaptureSource.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "RegKey.h"
#include "TextConversion.h"
#include "VbiCaptureSettings.h"

void VbiCaptureTrace(const char* format, ...) {
  char text[512] = "vbicapture: ";
  const size_t prefix = std::strlen(text);
  va_list arguments;
  va_start(arguments, format);
  // The length leaves room for the newline: 512 - 12 - 1 = 499 lets vsnprintf write at most 498
  // characters, so the text ends at index 510, strcat puts the newline there and the terminator at
  // 511; longer messages are cut short.
  std::vsnprintf(text + prefix, sizeof text - prefix - 1, format, arguments);
  va_end(arguments);
  std::strcat(text, "\n");
  OutputDebugStringA(text);
}

// The field source reads through m_bytes, which reads m_file, so they are released before the file
// is closed and never see a closed stream.
CVbiCaptureSource::~CVbiCaptureSource() {
  m_fields.reset();
  m_bytes.reset();
  if (m_file) std::fclose(m_file);
}

HRESULT CVbiCaptureSource::Open(const std::wstring& device) noexcept {
  try {
    std::optional<std::wstring> path;
    ttx::com::CRegKey key;
    // Without the device's key there is no path and no flagged sample, which gives black lines.
    if (key.Open(HKEY_LOCAL_MACHINE, (std::wstring(kVbiCaptureKey) + L"\\" + device).c_str(), KEY_READ) ==
        ERROR_SUCCESS) {
      path = key.ReadString(kVbiCaptureSourceFileValue);
      // A missing value reads as 0, so no sample is flagged.
      m_channelChangeSample = key.ReadDword(kVbiCaptureChannelChangeValue).value_or(0);
    }
    if (!path || path->empty()) {
      m_fields = ttx::tools::MakeBlankFieldSource();
    } else {
      OpenFile(*path);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void CVbiCaptureSource::OpenFile(const std::wstring& path) {
  // Binary mode keeps the capture's bytes from text-mode translation.
  m_file = _wfopen(path.c_str(), L"rb");
  if (!m_file) {
    VbiCaptureTrace("cannot open %s: black lines instead", ttx::Narrow(path, CP_UTF8).c_str());
    m_fields = ttx::tools::MakeBlankFieldSource();
    return;
  }
  // The field source keeps a reference to m_bytes, so both stay members for as long as m_fields
  // exists.
  m_bytes.emplace(m_file);
  std::string fault;
  m_fields = ttx::tools::OpenFieldSource(*m_bytes, &fault);
  if (!m_fields) {
    VbiCaptureTrace("%s: %s: black lines instead", ttx::Narrow(path, CP_UTF8).c_str(), fault.c_str());
    m_fields = ttx::tools::MakeBlankFieldSource();
  }
}

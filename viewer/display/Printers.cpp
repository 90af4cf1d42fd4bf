/*
 * Wraps the spooler calls the viewer needs. Enumeration and the default-printer query are each
 * called twice, once to learn the buffer size and once to fill it, and a failure gives an empty
 * result rather than a partial one. A device mode edited in a printer's document-properties dialog
 * is stored with that printer's name. PrinterDevMode::For hands it back only for the same printer,
 * so EditPrinterProperties and CreatePrinterDC never pass one driver's mode to another. Printer
 * handles are held by CPrinterHandle, which closes them when it goes out of scope.
 */
#include "Printers.h"

#include <winspool.h>

#include <algorithm>

namespace ttx::display {

namespace {

// Local printers and network connections alike count, both for the installed check and for the
// list.
constexpr DWORD kLocalAndConnected = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;

// An open printer handle, closed at the end.
class CPrinterHandle {
 public:
  explicit CPrinterHandle(const std::wstring& name) {
    // OpenPrinterW takes a non-const name; on failure the handle is forced back to null so that
    // operator bool reports it.
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &m_handle, nullptr)) m_handle = nullptr;
  }
  CPrinterHandle(const CPrinterHandle&) = delete;
  CPrinterHandle& operator=(const CPrinterHandle&) = delete;
  ~CPrinterHandle() {
    if (m_handle) ClosePrinter(m_handle);
  }

  HANDLE Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  HANDLE m_handle = nullptr;
};

// Information level 2 of an open printer in a buffer that holds its strings
// too; empty when it cannot be read.
std::vector<uint8_t> PrinterInfo2(HANDLE printer) {
  DWORD needed = 0;
  // The first call only sizes the buffer, which holds the structure and the strings its fields
  // point into, so it must outlive every use of those pointers.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  // Any size smaller than the structure itself, including 0 after a failed call, counts as
  // unreadable.
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<uint8_t> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

}  // namespace

bool PrinterInstalled() {
  DWORD needed = 0, count = 0;
  // Level 4 is used only for sizing: nothing is read, and any listed printer makes the needed size
  // nonzero.
  EnumPrintersW(kLocalAndConnected, nullptr, 4, nullptr, 0, &needed, &count);
  return needed > 0;
}

std::vector<std::wstring> InstalledPrinterNames() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(kLocalAndConnected, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  // The list may grow between the two calls: the second then fails and
  // the viewer offers none rather than a part.
  std::vector<uint8_t> buffer(needed);
  if (!EnumPrintersW(kLocalAndConnected, nullptr, 2, buffer.data(), needed, &needed, &count)) return {};
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  std::vector<std::wstring> names;
  for (DWORD i = 0; i < count; ++i) {
    // Entries without a name are skipped, and a repeated name is dropped, so each name keeps the
    // position where it first appeared.
    if (!printers[i].pPrinterName) continue;
    const std::wstring name = printers[i].pPrinterName;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::wstring DefaultPrinterName() {
  DWORD length = 0;
  GetDefaultPrinterW(nullptr, &length);
  if (length == 0) return {};
  // The length counts the terminating null, so the string is allocated to it and then trimmed at
  // the first null.
  std::wstring name(length, L'\0');
  if (!GetDefaultPrinterW(name.data(), &length)) return {};
  name.resize(wcsnlen(name.c_str(), name.size()));
  return name;
}

const DEVMODEW* PrinterDevMode::For(const std::wstring& name) const {
  // A buffer smaller than DEVMODEW or a different printer name gives null; the names are compared
  // without regard to case.
  if (bytes.size() < sizeof(DEVMODEW) || _wcsicmp(printer.c_str(), name.c_str()) != 0) return nullptr;
  return reinterpret_cast<const DEVMODEW*>(bytes.data());
}

void EditPrinterProperties(HWND owner, const std::wstring& name, PrinterDevMode& devMode) {
  CPrinterHandle printer(name);
  if (!printer) return;
  auto* printerName = const_cast<wchar_t*>(name.c_str());
  // Called with no buffers and mode 0, DocumentPropertiesW returns the size of the full device
  // mode, including the driver's private part.
  const LONG size = DocumentPropertiesW(owner, printer.Get(), printerName, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return;
  std::vector<uint8_t> edited(static_cast<size_t>(size));
  auto* input = const_cast<DEVMODEW*>(devMode.For(name));
  // DM_IN_BUFFER is set only when a mode for this printer exists, so the dialog starts from the
  // earlier edit, or else from the driver's defaults.
  const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (input ? DM_IN_BUFFER : 0);
  if (DocumentPropertiesW(owner, printer.Get(), printerName, reinterpret_cast<DEVMODEW*>(edited.data()), input,
                          mode) != IDOK)
    return;
  // Only after IDOK is the stored mode replaced, and the printer name is replaced with it.
  devMode.printer = name;
  devMode.bytes = std::move(edited);
}

HDC CreatePrinterDC(const std::wstring& name, const DEVMODEW* devMode) {
  CPrinterHandle printer(name);
  if (!printer) return nullptr;
  const std::vector<uint8_t> buffer = PrinterInfo2(printer.Get());
  if (buffer.empty()) return nullptr;
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // The driver, printer and port names point into buffer, which lives until this call returns.
  return CreateDCW(info.pDriverName, info.pPrinterName, info.pPortName, devMode);
}

}  // namespace ttx::display

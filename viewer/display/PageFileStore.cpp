/*
 * Reads and writes page files through stdio streams opened by wide path. Open errors and format
 * faults become sentences that name the file, and the common file dialogs pick the path.
 */
#include "PageFileStore.h"

#include <commdlg.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "TextConversion.h"

namespace ttx::display {

namespace {

// The stream is closed on every return path.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::wstring OpenFailure(const std::wstring& path, int error) {
  return L"Cannot open " + Quoted(path) + L": " + _wcserror(error);
}

std::wstring Fault(const std::wstring& path, const PageFileFault& fault) {
  return L"The page file " + Quoted(path) + L" " + Widen(fault.message, CP_UTF8) + L".";
}

}  // namespace

bool LoadPageFile(const std::wstring& path, PageFile& file, std::wstring& error) {
  // Cleared first, so after a failure `file` holds only what ReadPageFile put there.
  file = {};
  FilePtr stream(_wfopen(path.c_str(), L"rb"));
  if (!stream) {
    // errno is read straight after _wfopen, before any other call can change it.
    error = OpenFailure(path, errno);
    return false;
  }
  CStdioByteSource source(stream.get());
  PageFileFault fault;
  if (ReadPageFile(source, file, fault)) return true;
  error = Fault(path, fault);
  return false;
}

bool StorePageFile(const std::wstring& path, const PageFile& file, std::wstring& error) {
  FilePtr stream(_wfopen(path.c_str(), L"wb"));
  if (!stream) {
    error = OpenFailure(path, errno);
    return false;
  }
  CStdioByteSink sink(stream.get());
  PageFileFault fault;
  // A full disk may only show when the buffered bytes go out.
  const bool written = WritePageFile(file, sink, fault);
  // The stream is released from the unique_ptr so it is not closed twice. A failing fclose fails
  // the store.
  const bool closed = std::fclose(stream.release()) == 0;
  if (written && closed) return true;
  // Only the close failed, so its message replaces whatever the writer's fault held.
  if (written) fault.message = "cannot be written";
  error = Fault(path, fault);
  return false;
}

std::optional<std::wstring> AskForPageFile(HWND owner, PageFileDialog dialog) {
  // Description and pattern pairs separated by zeros; the literal's own terminator adds the second
  // zero that ends the list.
  static constexpr wchar_t kFilter[] = L"Teletext files\0*.tt2\0All Files\0*.*\0";
  // A MAX_PATH buffer filled with zeros, so the dialog opens with no name in it.
  std::wstring name(MAX_PATH, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = owner;
  request.lpstrFilter = kFilter;
  request.lpstrFile = name.data();
  request.nMaxFile = static_cast<DWORD>(name.size());
  request.lpstrDefExt = L"tt2";
  request.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  const BOOL chosen = dialog == PageFileDialog::Save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
  if (!chosen) return std::nullopt;
  // The buffer is cut at the dialog's terminating zero.
  name.resize(std::wcslen(name.c_str()));
  return name;
}

}  // namespace ttx::display

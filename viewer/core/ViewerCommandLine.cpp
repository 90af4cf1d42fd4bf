/*
 * Turns the viewer's argument list into a ViewerCommandLine and picks the page to open first.
 * Arguments starting with / or - are switches, matched on the text after the sign; any other
 * argument fills the file name first, then, under print-to, the printer, driver and port names in
 * turn. StartPageFor then maps the parsed command to a page address.
 */
#include "ViewerCommandLine.h"

#include <cwctype>
#include <string_view>
#include <utility>

namespace ttx {

namespace {

// The lengths are compared first; each character is then compared after towlower, which depends on
// the C locale.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

void TakeSwitch(std::wstring_view name, ViewerCommandLine& result) {
  // pt, p and dde match exactly, the other names in any case; a later command switch overrides an
  // earlier one, and unknown switches are ignored.
  if (name == L"pt") {
    result.command = ShellCommand::PrintTo;
  } else if (name == L"p") {
    result.command = ShellCommand::Print;
  } else if (name == L"dde") {
    result.command = ShellCommand::Dde;
  } else if (EqualsIgnoringCase(name, L"Unregister") || EqualsIgnoringCase(name, L"Unregserver")) {
    result.command = ShellCommand::Unregister;
  } else if (EqualsIgnoringCase(name, L"Embedding")) {
    result.runEmbedded = true;
    result.showSplash = false;
  } else if (EqualsIgnoringCase(name, L"Automation")) {
    result.runAutomated = true;
    result.showSplash = false;
  }
}

void TakePlainArgument(const std::wstring& argument, ViewerCommandLine& result) {
  // Extra arguments count only once /pt has already been seen. Example: "/pt page.ttx Printer
  // Driver Port" fills all four names in order.
  if (result.fileName.empty()) {
    result.fileName = argument;
  } else if (result.command == ShellCommand::PrintTo) {
    // Each argument fills the first empty name; any argument after the port is dropped.
    for (std::wstring* part : {&result.printerName, &result.driverName, &result.portName}) {
      if (part->empty()) {
        *part = argument;
        return;
      }
    }
  }
}

}  // namespace

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::wstring>& arguments) {
  ViewerCommandLine result;
  for (const std::wstring& argument : arguments) {
    // An empty argument goes the plain way; as a file name it leaves the name empty, so the next
    // argument takes it.
    if (!argument.empty() && (argument[0] == L'/' || argument[0] == L'-')) {
      TakeSwitch(std::wstring_view(argument).substr(1), result);
    } else {
      TakePlainArgument(argument, result);
    }
  }
  // A file name with no command switch opens the file.
  if (result.command == ShellCommand::New && !result.fileName.empty()) result.command = ShellCommand::Open;
  return result;
}

// The file name comes from the parameter, not from the command line's own field; Unregister falls
// through to an empty PageAddress.
PageAddress StartPageFor(const ViewerCommandLine& commandLine, std::string fileName) {
  switch (commandLine.command) {
    case ShellCommand::Open:
    case ShellCommand::Print:
    case ShellCommand::PrintTo: {
      PageAddress file;
      file.FileName = std::move(fileName);
      return file;
    }
    case ShellCommand::New:
    case ShellCommand::Dde:
      return StartPageAddress();
    case ShellCommand::Unregister:
      break;
  }
  return PageAddress();
}

}  // namespace ttx

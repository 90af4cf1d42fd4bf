// What the viewer's command line asks for.  Portable: the program splits its
// command line into arguments (the platform's rules) and passes them in,
// without the program's own name.
//
// A switch starts with "/" or "-": "p" prints the named file, "pt" prints it
// to the printer, driver and port that follow, "dde" marks a launch by the
// shell's DDE, "Embedding" and "Automation" mark a launch by automation
// (no splash), "Unregister" and "Unregserver" ask to unregister.  "p", "pt"
// and "dde" are compared with case, the others without; other switches are
// ignored.  The first plain argument is the file name and turns a plain
// start into an open request; after "pt" the next three plain arguments
// are the printer, driver and port, and further ones are ignored.
#pragma once

#include <string>
#include <vector>

#include "PageAddress.h"

namespace ttx {

enum class ShellCommand { New, Open, Print, PrintTo, Dde, Unregister };

struct ViewerCommandLine {
  ShellCommand command = ShellCommand::New;
  std::wstring fileName;
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  bool runEmbedded = false;   // "Embedding"
  bool runAutomated = false;  // "Automation"
  bool showSplash = true;     // false for an automation launch

  // A launch by automation starts with the frame minimised.
  bool StartsMinimised() const { return runEmbedded || runAutomated; }

  bool operator==(const ViewerCommandLine&) const = default;
};

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::wstring>& arguments);

// The page the viewer opens first: for an open, print or print-to request
// the page file `fileName` (the command line's file name in the narrow
// form a page address carries, converted by the caller); page 100 for a
// plain start or a DDE launch; for an unregister request no page at all
// (a fresh address).
PageAddress StartPageFor(const ViewerCommandLine& commandLine, std::string fileName);

}  // namespace ttx

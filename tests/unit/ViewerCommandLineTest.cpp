// The viewer's command line: switches with and without case, the file name,
// the printer of a print-to request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewerCommandLine.h"

namespace ttx {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::wstring> arguments;
  ViewerCommandLine expected;
};

ViewerCommandLine Expect(ShellCommand command, std::wstring file = L"") {
  ViewerCommandLine line;
  line.command = command;
  line.fileName = std::move(file);
  return line;
}

ViewerCommandLine Automation(bool embedded, bool automated) {
  ViewerCommandLine line;
  line.runEmbedded = embedded;
  line.runAutomated = automated;
  line.showSplash = false;
  return line;
}

ViewerCommandLine PrintTo(std::wstring file, std::wstring printer, std::wstring driver, std::wstring port) {
  ViewerCommandLine line = Expect(ShellCommand::PrintTo, std::move(file));
  line.printerName = std::move(printer);
  line.driverName = std::move(driver);
  line.portName = std::move(port);
  return line;
}

const CommandLineCase kCases[] = {
    {"Nothing", {}, Expect(ShellCommand::New)},
    {"FileOpens", {L"c:\\pages\\news.tt2"}, Expect(ShellCommand::Open, L"c:\\pages\\news.tt2")},
    {"FirstPlainArgumentIsTheFile", {L"a.tt2", L"b.tt2"}, Expect(ShellCommand::Open, L"a.tt2")},
    {"Print", {L"/p", L"a.tt2"}, Expect(ShellCommand::Print, L"a.tt2")},
    {"PrintWithDash", {L"-p", L"a.tt2"}, Expect(ShellCommand::Print, L"a.tt2")},
    {"PrintAfterTheFile", {L"a.tt2", L"/p"}, Expect(ShellCommand::Print, L"a.tt2")},
    {"PrintUpperCaseIsNoSwitch", {L"/P", L"a.tt2"}, Expect(ShellCommand::Open, L"a.tt2")},
    {"PrintTo", {L"/pt", L"a.tt2", L"Laser", L"winspool", L"LPT1:"}, PrintTo(L"a.tt2", L"Laser", L"winspool", L"LPT1:")},
    {"PrintToExtraArgumentsIgnored", {L"/pt", L"a.tt2", L"P", L"D", L"O", L"extra"}, PrintTo(L"a.tt2", L"P", L"D", L"O")},
    {"PrintToWithoutPrinter", {L"/pt", L"a.tt2"}, PrintTo(L"a.tt2", L"", L"", L"")},
    {"PrintToUpperCaseIsNoSwitch", {L"/PT", L"a.tt2", L"Laser"}, Expect(ShellCommand::Open, L"a.tt2")},
    {"Dde", {L"/dde"}, Expect(ShellCommand::Dde)},
    {"DdeUpperCaseIsNoSwitch", {L"/DDE"}, Expect(ShellCommand::New)},
    {"Embedding", {L"-Embedding"}, Automation(true, false)},
    {"EmbeddingAnyCase", {L"/EMBEDDING"}, Automation(true, false)},
    {"Automation", {L"/automation"}, Automation(false, true)},
    {"Unregister", {L"/Unregister"}, Expect(ShellCommand::Unregister)},
    {"UnregserverAnyCase", {L"-UNREGSERVER"}, Expect(ShellCommand::Unregister)},
    {"UnknownSwitchIgnored", {L"/bogus", L"a.tt2"}, Expect(ShellCommand::Open, L"a.tt2")},
    {"LoneSlashIgnored", {L"/"}, Expect(ShellCommand::New)},
    {"EmptyArgumentIsAPlainOne", {L"", L"a.tt2"}, Expect(ShellCommand::Open, L"a.tt2")},
};

class ViewerCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ViewerCommandLineTest, Parses) {
  const ViewerCommandLine got = ParseViewerCommandLine(GetParam().arguments);
  const ViewerCommandLine& want = GetParam().expected;
  EXPECT_EQ(static_cast<int>(got.command), static_cast<int>(want.command));
  EXPECT_EQ(got.fileName, want.fileName);
  EXPECT_EQ(got.printerName, want.printerName);
  EXPECT_EQ(got.driverName, want.driverName);
  EXPECT_EQ(got.portName, want.portName);
  EXPECT_EQ(got.runEmbedded, want.runEmbedded);
  EXPECT_EQ(got.runAutomated, want.runAutomated);
  EXPECT_EQ(got.showSplash, want.showSplash);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CommandLineCase>& param) { return param.param.name; });

}  // namespace
}  // namespace ttx

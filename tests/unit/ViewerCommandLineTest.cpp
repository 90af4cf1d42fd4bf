// The viewer's command line: switches with and without case, the file name,
// the printer of a print-to request, and the page the viewer starts on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewerCommandLine.h"

namespace ttx {
namespace {

// One row of the parse table: the gtest name suffix, the arguments handed to
// ParseViewerCommandLine, and the whole result expected from them.
struct CommandLineCase {
  const char* name;
  std::vector<std::wstring> arguments;
  ViewerCommandLine expected;
};

// Only command and fileName are set, so every other field keeps ViewerCommandLine's defaults, and
// Parses checks those defaults too, such as empty printer names and the default showSplash.
ViewerCommandLine Expect(ShellCommand command, std::wstring file = L"") {
  ViewerCommandLine line;
  line.command = command;
  line.fileName = std::move(file);
  return line;
}

// Embedding and automation launches also turn the splash off, so those rows expect showSplash
// false with no command or file.
ViewerCommandLine Automation(bool embedded, bool automated) {
  ViewerCommandLine line;
  line.runEmbedded = embedded;
  line.runAutomated = automated;
  line.showSplash = false;
  return line;
}

// The printer, driver and port are set even when empty, matching the PrintToWithoutPrinter row,
// where the parser leaves them empty when the arguments run out.
ViewerCommandLine PrintTo(std::wstring file, std::wstring printer, std::wstring driver, std::wstring port) {
  ViewerCommandLine line = Expect(ShellCommand::PrintTo, std::move(file));
  line.printerName = std::move(printer);
  line.driverName = std::move(driver);
  line.portName = std::move(port);
  return line;
}

// The rows pin these rules: a switch starts with / or -; p, pt and dde count only in lower case,
// and in upper case they are unknown switches and are ignored; Embedding, Automation, Unregister
// and Unregserver match in any case; the first plain argument is the file, whatever the switch
// order; a lone slash or an empty argument neither changes the command nor keeps a later argument
// from being the file.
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

// The command is cast to int so that a mismatch prints as a number; each field is compared on its
// own so that a failure names the field.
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

// Each row's name becomes the test's suffix, so the names in the tables must be unique and valid
// as gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, ViewerCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CommandLineCase>& param) { return param.param.name; });

struct StartPageCase {
  const char* name;
  std::vector<std::wstring> arguments;
  PageAddress expected;
};

// Only FileName is set; Channel, Magazine, Page and SubPage keep PageAddress's defaults, which
// FollowsTheRequest compares as well.
PageAddress PageFile(std::string name) {
  PageAddress address;
  address.FileName = std::move(name);
  return address;
}

// Without a file, the start is magazine 1 with page 0x00 and subpage 0 on the current station,
// which the row names call page 100; a print request starts on its file like an open does;
// unregistering gets kNoPart in magazine, page and subpage.
const StartPageCase kStartPageCases[] = {
    {"NothingStartsOnPage100", {}, {kCurrentStation, 1, 0x00, 0, {}}},
    {"DdeStartsOnPage100", {L"/dde"}, {kCurrentStation, 1, 0x00, 0, {}}},
    {"EmbeddingStartsOnPage100", {L"-Embedding"}, {kCurrentStation, 1, 0x00, 0, {}}},
    {"OpenStartsOnTheFile", {L"news.tt2"}, PageFile("narrow news.tt2")},
    {"PrintStartsOnTheFile", {L"/p", L"news.tt2"}, PageFile("narrow news.tt2")},
    {"PrintToStartsOnTheFile", {L"/pt", L"news.tt2", L"Laser", L"winspool", L"LPT1:"}, PageFile("narrow news.tt2")},
    {"UnregisterStartsNowhere", {L"/Unregister", L"news.tt2"}, {kCurrentStation, kNoPart, kNoPart, kNoPart, {}}},
};

class StartPageTest : public testing::TestWithParam<StartPageCase> {};

TEST_P(StartPageTest, FollowsTheRequest) {
  const ViewerCommandLine line = ParseViewerCommandLine(GetParam().arguments);
  // The caller's narrow form of the name, told apart from anything else.
  const PageAddress got = StartPageFor(line, "narrow " + std::string(line.fileName.begin(), line.fileName.end()));
  // All five address fields are compared, so a file start must also leave the channel and page
  // numbers at their defaults.
  const PageAddress& want = GetParam().expected;
  EXPECT_EQ(got.Channel, want.Channel);
  EXPECT_EQ(got.Magazine, want.Magazine);
  EXPECT_EQ(got.Page, want.Page);
  EXPECT_EQ(got.SubPage, want.SubPage);
  EXPECT_EQ(got.FileName, want.FileName);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartPageTest, testing::ValuesIn(kStartPageCases),
                         [](const testing::TestParamInfo<StartPageCase>& param) { return param.param.name; });

// "/Automation" here is capitalised, unlike the table's "/automation", so this also shows that the
// switch matches in any case.
TEST(ShowCommandTest, OnlyAnAutomationLaunchStartsMinimised) {
  EXPECT_FALSE(ParseViewerCommandLine({}).StartsMinimised());
  EXPECT_FALSE(ParseViewerCommandLine({L"news.tt2"}).StartsMinimised());
  EXPECT_TRUE(ParseViewerCommandLine({L"-Embedding"}).StartsMinimised());
  EXPECT_TRUE(ParseViewerCommandLine({L"/Automation"}).StartsMinimised());
}

}  // namespace
}  // namespace ttx

// Assisted Telephony and the shell launches of links, in this process: the
// assistant over the test double of TAPI32.DLL (its builds found through
// SetDllDirectoryW), and the page window's launches seen through a recording
// launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LinkDetectors.h"
#include "LinkMailTo.h"
#include "LinkURL.h"
#include "PageLinkWindow.h"
#include "TAPIAssistant.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using ttx::shell::CTAPIAssistant;
using ttx::shell::CTAPIAssistantException;

// The folder of a build of the double ("full", "nocall", "nolocation").
std::wstring DoubleFolder(const char* variant) {
  // The builds sit under TTX_TEST_BIN_DIR when that variable is set, else under the working
  // directory, so "nocall" gives <bin>/tools/tapi32/nocall.
  const char* bin = std::getenv("TTX_TEST_BIN_DIR");
  return (std::filesystem::path(bin ? bin : ".") / "tools" / "tapi32" / variant).wstring();
}

// The error `action` throws as a CTAPIAssistantException; 0 when it throws nothing.
int32_t ThrownError(const std::function<void()>& action) {
  // Only CTAPIAssistantException is caught; any other exception leaves this helper and fails the
  // test. An exception carrying error 0 reads the same as no exception.
  try {
    action();
  } catch (const CTAPIAssistantException& failure) {
    return failure.Error;
  }
  return 0;
}

// SetUp points TTX_TAPI_LOG at a scratch file and puts the "full" build on the DLL search path
// before any test loads the library. TearDown undoes both and clears every variable the tests set,
// so no setting leaks into the next test.
class TAPIAssistantTest : public testing::Test {
 protected:
  void SetUp() override {
    m_log = ScratchFile("tapi-double.log");
    // Set in this process's environment before the double is loaded, so each test's lines land in
    // its own file.
    ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_LOG", m_log.c_str()));
    UseDouble("full");
  }
  void TearDown() override {
    // Passing null restores the default DLL search order.
    SetDllDirectoryW(nullptr);
    for (const char* name : {"TTX_TAPI_LOG", "TTX_TAPI_COUNTRY", "TTX_TAPI_LOCATION_RESULT", "TTX_TAPI_CALL_RESULT"})
      SetEnvironmentVariableA(name, nullptr);
  }

  static void UseDouble(const char* variant) {
    // A module already loaded as TAPI32.DLL would be reused by a load by name, so a new folder
    // would have no effect; this keeps the variant under test the one that loads.
    ASSERT_EQ(GetModuleHandleW(L"TAPI32.DLL"), nullptr) << "a TAPI32.DLL left loaded by an earlier step";
    ASSERT_TRUE(SetDllDirectoryW(DoubleFolder(variant).c_str()));
  }

  // The lines the double recorded so far.
  std::vector<std::string> Log() const { return FileLines(m_log); }

  // The call request's line without its foreground window.
  static std::string Request(const std::string& line) { return line.substr(0, line.find(" foreground=")); }

  // Path of the file the double appends its lines to; Log reads it back.
  std::string m_log;
};

// The inner scope ends the assistant before the checks, so the last expectations see its
// destructor's unload.
TEST_F(TAPIAssistantTest, LoadsTheLibraryByNameFindsItsEntryPointsAndFreesIt) {
  {
    CTAPIAssistant assistant;
    EXPECT_EQ(ThrownError([&] { assistant.Load(); }), 0);
    wchar_t path[MAX_PATH] = {};
    // The loaded module's own path proves the load by name found the double's folder, not a system
    // copy.
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(L"TAPI32.DLL"), path, MAX_PATH), 0u);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(DoubleFolder("full")))
        << "not the test double";
    EXPECT_EQ(ThrownError([&] { assistant.CheckAvailable(); }), 0);
  }
  EXPECT_EQ(GetModuleHandleW(L"TAPI32.DLL"), nullptr) << "the assistant kept the library";
  // Only load and unload lines appear, so neither Load nor CheckAvailable called an entry point
  // the double logs.
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach", "detach"}));
}

struct CallCase {
  const char* name;
  std::string number;
  const char* countryCode;
  std::string destination;
};

// Inherits the fixture's SetUp and TearDown; each case adds its own country code and call result.
class TAPIAssistantCallTest : public TAPIAssistantTest, public testing::WithParamInterface<CallCase> {};

TEST_P(TAPIAssistantCallTest, AsksForTheLocationAndPassesTheNumberInInternationalForm) {
  const CallCase& c = GetParam();
  // The country the double reports for the location query, used below to build the international
  // form.
  ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_COUNTRY", c.countryCode));
  ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_CALL_RESULT", "7"));
  {
    CTAPIAssistant assistant;
    assistant.Load();
    int32_t result = 0;
    EXPECT_EQ(ThrownError([&] {
      result = assistant.RequestMakeCall(c.number, "Obsidane Teletext", "Teletext Number", std::nullopt);
    }), 0);
    EXPECT_EQ(result, 7) << "the call request's own result";
  }
  const std::vector<std::string> log = Log();
  // Attach, the location query, the call request and detach, in that order.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1], "tapiGetLocationInfoA");
  // Request drops the foreground window, whose value differs from run to run.
  EXPECT_EQ(Request(log[2]), "tapiRequestMakeCallA dest=\"" + c.destination +
                                 "\" app=\"Obsidane Teletext\" party=\"Teletext Number\" comment=null");
}

// 300 digits, longer than the destination buffer, to show where the cut falls.
const std::string kLongNumber(300, '5');

// A number starting with "+" passes unchanged; any other gets "+", the country code and a space in
// front, so "0171 580 4468" with 44 becomes "+44 0171 580 4468". The long case keeps 251 digits
// after "+44 ", 255 characters in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, TAPIAssistantCallTest,
    testing::Values(CallCase{"International", "+44 171 580 4468", "49", "+44 171 580 4468"},
                    CallCase{"National", "0171 580 4468", "44", "+44 0171 580 4468"},
                    CallCase{"OtherCountry", "030-123 4567", "49", "+49 030-123 4567"},
                    CallCase{"LongNumberCutToTheBuffer", kLongNumber, "44", "+44 " + kLongNumber.substr(0, 251)}),
    [](const testing::TestParamInfo<CallCase>& param) { return std::string(param.param.name); });

// The assistant still lives when Log is read, so no detach line is expected yet: three lines, not
// four.
TEST_F(TAPIAssistantTest, EveryTextIsCutToTheBufferAndACommentIsPassed) {
  CTAPIAssistant assistant;
  assistant.Load();
  const std::string longText(400, 'a');
  assistant.RequestMakeCall("+1", longText, longText, "page 100");
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  // 400 characters cut to 255, the same limit the destination meets in the long-number case.
  const std::string cut = longText.substr(0, 255);
  EXPECT_EQ(Request(log[2]),
            "tapiRequestMakeCallA dest=\"+1\" app=\"" + cut + "\" party=\"" + cut + "\" comment=\"page 100\"");
}

TEST_F(TAPIAssistantTest, ALocationErrorIsThrownAndNoCallIsRequested) {
  // A negative location result makes the double fail the location query with that value.
  ASSERT_TRUE(SetEnvironmentVariableA("TTX_TAPI_LOCATION_RESULT", "-2"));
  {
    CTAPIAssistant assistant;
    assistant.Load();
    EXPECT_EQ(ThrownError([&] { assistant.RequestMakeCall("0171 580 4468", "app", "party", std::nullopt); }), -2);
  }
  // The failed location query ends the request: no tapiRequestMakeCallA line between the query and
  // detach.
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach", "tapiGetLocationInfoA", "detach"}));
}

// Load is never called here, so every step fails with kRequestFailed and the empty log shows no
// library was loaded.
TEST_F(TAPIAssistantTest, WithoutTheLibraryEveryStepThrowsRequestFailed) {
  CTAPIAssistant assistant;
  EXPECT_EQ(ThrownError([&] { assistant.CheckAvailable(); }), CTAPIAssistant::kRequestFailed);
  EXPECT_EQ(ThrownError([&] { assistant.RequestMakeCall("123456", "app", "party", std::nullopt); }),
            CTAPIAssistant::kRequestFailed);
  // ThrowIfError throws nothing for 0 and throws any other value unchanged, e.g. -8.
  EXPECT_EQ(ThrownError([] { CTAPIAssistant::ThrowIfError(0); }), 0);
  EXPECT_EQ(ThrownError([] { CTAPIAssistant::ThrowIfError(-8); }), -8);
  EXPECT_TRUE(Log().empty()) << "the library was loaded";
}

struct BuildCase {
  const char* variant;
  int32_t checked;    // what CheckAvailable throws, 0 for nothing
  int32_t requested;  // what RequestMakeCall throws
};

class TAPIAssistantBuildTest : public TAPIAssistantTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(TAPIAssistantBuildTest, AMissingEntryPointThrowsRequestFailedBeforeAnyCall) {
  // SetUp already set the "full" folder; clearing it first lets UseDouble install the variant's
  // folder.
  SetDllDirectoryW(nullptr);
  UseDouble(GetParam().variant);
  {
    CTAPIAssistant assistant;
    assistant.Load();
    EXPECT_EQ(ThrownError([&] { assistant.CheckAvailable(); }), GetParam().checked);
    EXPECT_EQ(ThrownError([&] { assistant.RequestMakeCall("123456", "app", "party", std::nullopt); }),
              GetParam().requested);
  }
  const std::vector<std::string> log = Log();
  // Only the full build reaches the location query and the call, 4 lines in all; the others log
  // just attach and detach, since a missing entry point fails before any call.
  const size_t calls = GetParam().requested == 0 ? 2 : 0;
  EXPECT_EQ(log.size(), 2 + calls) << testing::PrintToString(log);
}

// The nocall build still passes CheckAvailable, yet its RequestMakeCall fails; nolocation fails
// both.
INSTANTIATE_TEST_SUITE_P(Builds, TAPIAssistantBuildTest,
                         testing::Values(BuildCase{"full", 0, 0},
                                         BuildCase{"nocall", 0, CTAPIAssistant::kRequestFailed},
                                         BuildCase{"nolocation", CTAPIAssistant::kRequestFailed,
                                                   CTAPIAssistant::kRequestFailed}),
                         [](const testing::TestParamInfo<BuildCase>& param) {
                           return std::string(param.param.variant);
                         });

// ---- shell launches of the page window's links ----

struct Launch {
  HWND window = nullptr;
  std::wstring verb, file;
  const wchar_t* parameters = nullptr;  // as passed, to tell none from empty; the texts are copied
  std::wstring parameterText;
  const wchar_t* directory = nullptr;
  std::wstring directoryText;
  int show = -1;
};

// Records every Execute instead of launching, so the tests can read each argument the page window
// passes.
class RecordingLauncher final : public ttx::shell::IShellLauncher {
 public:
  void Execute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
               const wchar_t* directory, int show) override {
    // Null parameters and directory become empty texts, but the pointers are kept beside them so a
    // test can still tell null from empty.
    launches.push_back({window, verb, file, parameters, parameters ? parameters : L"", directory,
                        directory ? directory : L"", show});
  }
  std::vector<Launch> launches;
};

// A row of spaces with `text` from byte 0 on.
std::array<uint8_t, ttx::kPacketSize> TextRow(const std::string& text) {
  // Filled with spaces first: text shorter than a packet leaves spaces after it, and longer text
  // is cut at kPacketSize bytes.
  std::array<uint8_t, ttx::kPacketSize> row;
  row.fill(0x20);
  text.copy(reinterpret_cast<char*>(row.data()), row.size());
  return row;
}

class PageLinkWindowLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    // Attaching to the desktop window gives the launches a known owner, and SetLauncher routes
    // them to the recorder instead of the shell.
    m_window.Attach(m_owner);
    m_window.SetLauncher(m_launcher);
  }

  // The one launch made by activating the link `create` detects at `at` in
  // `text`.
  Launch LaunchOf(ttx::LinkFactory create, const std::string& text, const std::string& at) {
    const auto row = TextRow(text);
    ttx::CLinkItem* link = create();
    EXPECT_GT(link->Detect(row.data(), static_cast<int>(text.find(at))).length, 0) << text;
    EXPECT_TRUE(link->Activate(m_window));
    // Returning 0 shows the test held the only reference and Activate kept none.
    EXPECT_EQ(link->Release(), 0u);
    EXPECT_EQ(m_launcher.launches.size(), 1u);
    // An empty record gives a default Launch, so the caller's expectations fail instead of reading
    // past an empty vector.
    return m_launcher.launches.empty() ? Launch{} : m_launcher.launches.front();
  }

  const HWND m_owner = GetDesktopWindow();
  RecordingLauncher m_launcher;
  ttx::display::CPageLinkWindow m_window;
};

TEST_F(PageLinkWindowLaunchTest, AnEmailAddressOpensMailtoShownNormally) {
  const Launch launch = LaunchOf(&ttx::CLinkMailTo::Create, "news@qortel.example.com", "@");
  EXPECT_EQ(launch.window, m_owner);
  EXPECT_EQ(launch.verb, L"open");
  // The file is the address behind a "Mailto:" prefix; it takes no parameters or directory.
  EXPECT_EQ(launch.file, L"Mailto:news@qortel.example.com");
  EXPECT_EQ(launch.parameters, nullptr);
  EXPECT_EQ(launch.directory, nullptr);
  EXPECT_EQ(launch.show, SW_SHOWNORMAL);
}

TEST_F(PageLinkWindowLaunchTest, AWebAddressOpensWithNoHomeInAnEmptyDirectoryShown) {
  const Launch launch = LaunchOf(&ttx::CLinkURL::Create, "http://www.qortel.example/news", "http");
  EXPECT_EQ(launch.window, m_owner);
  EXPECT_EQ(launch.verb, L"open");
  EXPECT_EQ(launch.file, L"http://www.qortel.example/news");
  // Unlike the mail launch, a web address passes "-nohome" and an empty directory, and shows with
  // SW_SHOW rather than SW_SHOWNORMAL.
  EXPECT_NE(launch.parameters, nullptr);
  EXPECT_EQ(launch.parameterText, L"-nohome");
  EXPECT_NE(launch.directory, nullptr) << "the directory is an empty text, not none";
  EXPECT_EQ(launch.directoryText, L"");
  EXPECT_EQ(launch.show, SW_SHOW);
}

}  // namespace
}  // namespace ttxtest

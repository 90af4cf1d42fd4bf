// The surrogate host end to end, with processes started the way COM starts
// them: lumiproxy registers itself (every step, even after one fails), COM
// starts it for a client that asks for the server out of process, it plays
// the configured dump file into its cache, every client shares that one
// host, and it ends by itself once the last client has gone.  Started by
// hand with a class identifier, it hosts that class instead.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ComPtr.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "HResultAssertions.h"
#include "StackObject.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "lumiserver.h"

namespace {

using namespace std::chrono_literals;
using ttx::Widen;
using ttxtest::WaitFor;

constexpr wchar_t kProxyAppId[] = L"{C036B3E1-8AA7-4EF1-B5B5-D4CBAC91A38D}";
constexpr wchar_t kServerClsidKey[] = L"CLSID\\{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}";
constexpr wchar_t kProxyClsidKey[] = L"CLSID\\{7A057AB8-1F94-43FC-81C0-D0B79D6CDDAF}";
constexpr wchar_t kProxyTypeLibKey[] = L"TypeLib\\{7CF251D8-9CF8-4CF6-8BFB-23B9D59AA88D}";

std::wstring ReadClassesString(const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = L"";
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  return value;
}

bool ClassesKeyExists(const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

// Counts PageChanged calls; called back from the host on RPC threads.
class CPageCounter final : public ttxtest::CStackObject<IPageAdvise> {
 public:
  STDMETHODIMP PageChanged(BYTE) noexcept override {
    ++m_changes;
    return S_OK;
  }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return S_OK; }
  STDMETHODIMP SubPageChanged() noexcept override { return S_OK; }

  int Changes() const { return m_changes; }

 private:
  std::atomic<int> m_changes{0};
};

class SurrogateHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK);
    ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
    // A generated service of two minutes: its pages change as it plays.
    s_dumpFile = ttxtest::GeneratedDumpFile("surrogate-demo.dump", 7, 120);
    ttxtest::ClearSettings();
    ttxtest::SetSettingString(L"Dump File", Widen(s_dumpFile));
  }
  static void TearDownTestSuite() {
    ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /UnregServer");
    ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
    ttxtest::ClearSettings();
  }

  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  static std::string s_dumpFile;
};

std::string SurrogateHostTest::s_dumpFile;

TEST_F(SurrogateHostTest, ClientsShareOneHostThatEndsAfterTheLast) {
  ComPtr<ITeletextServer> first;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(first.Receive())),
            S_OK);
  const std::vector<DWORD> hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe");
  ASSERT_EQ(hosts.size(), 1u);

  // The host plays the dump file: page 100 arrives in its cache.
  TELETEXT_PAGE page{};
  BYTE subPage = 0;
  ASSERT_TRUE(WaitFor([&] { return first->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0) == S_OK; }, 30s))
      << "page 100 never arrived";

  CPageCounter counter;
  DWORD cookie = 0;
  ASSERT_HR(first->AdvisePage(0, 1, 0x00, subPage, &cookie, &counter), S_OK);
  EXPECT_TRUE(WaitFor([&] { return counter.Changes() >= 2; }, 30s)) << "PageChanged calls: " << counter.Changes();

  // A second client process sees the same cache through the same host.
  std::string printed;
  const int clientExit = ttxtest::RunProgram(L"\"" + ttxtest::ClientPath() + L"\" 100", 60000, &printed);
  EXPECT_EQ(clientExit, 0) << printed;
  EXPECT_NE(printed.find("QORTEL"), std::string::npos) << printed;
  EXPECT_EQ(ttxtest::ProcessesNamed(L"lumiproxy.exe"), hosts);

  ASSERT_HR(first->UnAdvisePage(&cookie), S_OK);
  EXPECT_EQ(counter.Refs(), 1u);
  first.Release();
  const bool ended = ttxtest::WaitForProcessEnd(hosts[0], 30000);
  EXPECT_TRUE(ended) << "the host did not end after its last client";
  if (!ended) ttxtest::EndProcess(hosts[0]);  // started for this test by COM
}

// A client killed while it has page and header sinks advised: the host goes
// on serving and calling the clients that are left.
TEST_F(SurrogateHostTest, ClientKilledWhileAdvisedDoesNotWedgeTheHost) {
  ComPtr<ITeletextServer> server;
  ASSERT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER, IID_ITeletextServer,
                             reinterpret_cast<void**>(server.Receive())),
            S_OK);
  const std::vector<DWORD> hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe");
  ASSERT_EQ(hosts.size(), 1u);
  TELETEXT_PAGE page{};
  BYTE subPage = 0;
  ASSERT_TRUE(WaitFor([&] { return server->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0) == S_OK; }, 30s));

  const DWORD doomed =
      ttxtest::StartProgram(L"\"" + ttxtest::ClientPath() + L"\" --follow --seconds 120 --wait-for-page 30 100");
  ASSERT_NE(doomed, 0u);
  std::this_thread::sleep_for(3s);  // time to advise
  ttxtest::EndProcess(doomed);

  CPageCounter counter;
  DWORD cookie = 0;
  ASSERT_HR(server->AdvisePage(0, 1, 0x00, subPage, &cookie, &counter), S_OK);
  EXPECT_TRUE(WaitFor([&] { return counter.Changes() >= 3; }, 30s)) << "PageChanged calls: " << counter.Changes();
  std::string printed;
  EXPECT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::ClientPath() + L"\" 100", 60000, &printed), 0) << printed;
  ASSERT_HR(server->UnAdvisePage(&cookie), S_OK);
  server.Release();
  // Wine never runs down the references of a client that died (Windows
  // does after some minutes), so its server object keeps the host alive.
  EXPECT_FALSE(ttxtest::WaitForProcessEnd(hosts[0], 6000));
  ttxtest::EndProcess(hosts[0]);
}

struct SwitchCase {
  const wchar_t* registerSwitch;
  const wchar_t* unregisterSwitch;
};

TEST_F(SurrogateHostTest, RegServerAndUnregServerInAnyCaseAfterSlashOrHyphen) {
  const SwitchCase cases[] = {{L"/RegServer", L"/UnregServer"}, {L"-regserver", L"-UNREGSERVER"}};
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "switches " << c.registerSwitch << " " << c.unregisterSwitch);
    const std::wstring program = L"\"" + ttxtest::LumiProxyPath() + L"\" ";
    ASSERT_EQ(ttxtest::RunProgram(program + c.registerSwitch), 0);
    EXPECT_EQ(ReadClassesString(std::wstring(L"AppID\\") + kProxyAppId, nullptr), L"lumiproxy");
    EXPECT_EQ(ReadClassesString(std::wstring(L"AppID\\") + kProxyAppId, L"DllSurrogate"), ttxtest::LumiProxyPath());
    EXPECT_EQ(ReadClassesString(L"AppID\\lumiproxy.EXE", L"AppID"), kProxyAppId);
    EXPECT_EQ(ReadClassesString(kProxyClsidKey, nullptr), L"lumiproxy");
    EXPECT_EQ(ReadClassesString(std::wstring(kProxyClsidKey) + L"\\LocalServer32", nullptr), ttxtest::LumiProxyPath());
    EXPECT_EQ(ReadClassesString(std::wstring(kProxyClsidKey) + L"\\ProgID", nullptr), L"VelmorTessaline.TeletextProxy.1");
    EXPECT_TRUE(ClassesKeyExists(std::wstring(kProxyClsidKey) + L"\\Programmable"));
    EXPECT_EQ(ReadClassesString(L"VelmorTessaline.TeletextProxy\\CurVer", nullptr), L"VelmorTessaline.TeletextProxy.1");
    EXPECT_EQ(ReadClassesString(kServerClsidKey, L"AppID"), kProxyAppId);

    ASSERT_EQ(ttxtest::RunProgram(program + c.unregisterSwitch), 0);
    EXPECT_FALSE(ClassesKeyExists(std::wstring(L"AppID\\") + kProxyAppId));
    EXPECT_FALSE(ClassesKeyExists(L"AppID\\lumiproxy.EXE"));
    EXPECT_TRUE(ClassesKeyExists(L"AppID"));
    EXPECT_FALSE(ClassesKeyExists(kProxyClsidKey));
    EXPECT_FALSE(ClassesKeyExists(L"VelmorTessaline.TeletextProxy"));
    EXPECT_EQ(ReadClassesString(kServerClsidKey, L"AppID"), L"<missing>");
    EXPECT_TRUE(ClassesKeyExists(kServerClsidKey));
  }
  // Leave the program registered for the other tests.
  ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
}

// A registration step that fails keeps none of the later ones from running,
// in either direction: a build of the program whose AppID script the
// registrar refuses still registers, and removes again, its class, its type
// library and the server class's surrogate setting, and exits with the
// AppID script's failure.
TEST_F(SurrogateHostTest, EveryRegistrationStepRunsWhenTheAppIdScriptFails) {
  const std::wstring broken = ttxtest::WindowsPath(TTX_BROKEN_APPID_PROXY_PATH);
  const std::wstring appIdKey = std::wstring(L"AppID\\") + kProxyAppId;
  ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /UnregServer"), 0);
  ASSERT_FALSE(ClassesKeyExists(kProxyClsidKey));

  HRESULT exitCode = static_cast<HRESULT>(ttxtest::RunProgram(L"\"" + broken + L"\" /RegServer"));
  EXPECT_HR(exitCode, DISP_E_EXCEPTION);
  EXPECT_FALSE(ClassesKeyExists(appIdKey));
  EXPECT_EQ(ReadClassesString(kProxyClsidKey, nullptr), L"lumiproxy");
  EXPECT_EQ(ReadClassesString(std::wstring(kProxyClsidKey) + L"\\LocalServer32", nullptr), broken);
  EXPECT_EQ(ReadClassesString(L"VelmorTessaline.TeletextProxy\\CurVer", nullptr), L"VelmorTessaline.TeletextProxy.1");
  EXPECT_TRUE(ClassesKeyExists(kProxyTypeLibKey));
  EXPECT_EQ(ReadClassesString(kServerClsidKey, L"AppID"), kProxyAppId);

  exitCode = static_cast<HRESULT>(ttxtest::RunProgram(L"\"" + broken + L"\" /UnregServer"));
  EXPECT_HR(exitCode, DISP_E_EXCEPTION);
  EXPECT_FALSE(ClassesKeyExists(kProxyClsidKey));
  EXPECT_FALSE(ClassesKeyExists(L"VelmorTessaline.TeletextProxy"));
  EXPECT_FALSE(ClassesKeyExists(kProxyTypeLibKey));
  EXPECT_EQ(ReadClassesString(kServerClsidKey, L"AppID"), L"<missing>");

  // Leave the real program registered for the other tests.
  ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
}

// The short (8.3) form of the program's path can be longer than the long
// form: a folder named "x+y" has no short name of its own and gets one of
// eight characters.  When the short form does not fit MAX_PATH, the
// surrogate registration fails with E_OUTOFMEMORY, logged under the label
// of that step.
TEST_F(SurrogateHostTest, ShortPathBeyondMaxPathIsLoggedUnderItsOwnStep) {
  wchar_t temp[MAX_PATH];
  const DWORD tempLength = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(tempLength, 0u);
  std::vector<std::wstring> folders{std::wstring(temp, tempLength) + L"deep"};
  while (folders.size() < 33) folders.push_back(folders.back() + L"\\x+y");
  for (const std::wstring& folder : folders) CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folders.back() + L"\\lumiproxy.exe";
  ASSERT_TRUE(CopyFileW(ttxtest::LumiProxyPath().c_str(), copy.c_str(), FALSE)) << GetLastError();
  ASSERT_LT(copy.size(), static_cast<size_t>(MAX_PATH));
  wchar_t shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(copy.c_str(), shortPath, MAX_PATH), static_cast<DWORD>(MAX_PATH))
      << "the short form fits after all";

  const size_t logStart = ttxtest::QorLogSize();
  const HRESULT exitCode = static_cast<HRESULT>(ttxtest::RunProgram(L"\"" + copy + L"\" /RegServer"));
  EXPECT_HR(exitCode, E_OUTOFMEMORY);
  const std::string log = ttxtest::QorLogText(logStart);
  EXPECT_NE(log.find("TeletextSurrogate.cpp("), std::string::npos) << log;
  EXPECT_NE(log.find(" : error 0x8007000E '"), std::string::npos) << log;
  EXPECT_NE(log.find("'('(null)') - E_OUTOFMEMORY"), std::string::npos) << log;
  EXPECT_EQ(log.find("CreateInstance"), std::string::npos) << log;

  // The real program again, and the copy gone.
  ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
  DeleteFileW(copy.c_str());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) RemoveDirectoryW(folder->c_str());
}

// Started with a command line that is exactly a class identifier in braces,
// the host publishes that class instead of the server's: here the module's
// HeaderAdvise class, which nothing else serves out of process.  Any other
// text, even the same identifier followed by a space, hosts the server's
// class.  With no client's server object alive, either host frees itself
// and ends, taking its class with it.
TEST_F(SurrogateHostTest, CommandLineThatIsExactlyAClassIdentifierHostsThatClass) {
  constexpr wchar_t kHeaderAdvise[] = L"{FB34E35D-D416-4D6C-8D5F-70C8AAC726C1}";
  const auto headerAdviseServed = [] {
    ComPtr<IClassFactory> factory;
    return CoGetClassObject(CLSID_HeaderAdvise, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                            reinterpret_cast<void**>(factory.Receive())) == S_OK;
  };
  const std::wstring program = L"\"" + ttxtest::LumiProxyPath() + L"\" ";

  const DWORD host = ttxtest::StartProgram(program + kHeaderAdvise);
  ASSERT_NE(host, 0u);
  ComPtr<IClassFactory> factory;
  EXPECT_TRUE(WaitFor(
      [&] {
        return CoGetClassObject(CLSID_HeaderAdvise, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(factory.Receive())) == S_OK;
      },
      30s))
      << "the host never published HeaderAdvise";
  if (factory) {
    ComPtr<IHeaderAdvise> sink;
    EXPECT_HR(factory->CreateInstance(nullptr, IID_IHeaderAdvise, reinterpret_cast<void**>(sink.Receive())), S_OK);
    // The do-nothing class's answer, carried back from the host.
    if (sink) {
      EXPECT_HR(sink->HeaderChanged(7), E_NOTIMPL);
    }
  }
  factory.Release();
  bool ended = ttxtest::WaitForProcessEnd(host, 30000);
  EXPECT_TRUE(ended) << "the host did not end by itself";
  if (!ended) ttxtest::EndProcess(host);
  EXPECT_FALSE(headerAdviseServed()) << "the ended host's class is still published";

  const DWORD otherHost = ttxtest::StartProgram(program + kHeaderAdvise + L" ");
  ASSERT_NE(otherHost, 0u);
  bool served = false;
  ended = WaitFor(
      [&] {
        served = served || headerAdviseServed();
        return ttxtest::WaitForProcessEnd(otherHost, 0);
      },
      30s);
  EXPECT_FALSE(served) << "an identifier followed by more text hosted that class";
  EXPECT_TRUE(ended) << "the host did not end by itself";
  if (!ended) ttxtest::EndProcess(otherHost);
}

}  // namespace

// ttxclient: the teletext server from a console.  Prints a page of the
// current station as text, follows a page as it changes, lists the
// stations and searches the cache, through the server class that COM
// starts in the proxy process, as the viewer does.
#include <windows.h>

#include <shellapi.h>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ComPtr.h"
#include "HResultText.h"
#include "PageText.h"
#include "TeletextClient.h"
#include "TextConversion.h"
#include "lumiserver.h"

namespace {

using ttx::tools::CCommandLine;

constexpr uint32_t kStationTimeoutMs = 10000;
constexpr int kMaxSubPageNumber = 85;  // S1 + 10 x S2 with S1 read as a plain 4-bit number

// The client the console control handler interrupts, set while one runs.
// The handler runs on a thread of its own; the lock keeps the client alive
// while the handler uses it.
std::mutex g_clientLock;
CTeletextClient* g_client = nullptr;

void SetInterruptible(CTeletextClient* client) {
  std::lock_guard<std::mutex> guard(g_clientLock);
  g_client = client;
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard<std::mutex> guard(g_clientLock);
  if (g_client == nullptr) return FALSE;
  g_client->Interrupt();  // the operation ends and unadvises on the main thread
  return TRUE;
}

// The arguments as UTF-8, from the wide command line, so that a search
// phrase keeps characters outside the console's code page.
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(ttx::Narrow(wide[i], CP_UTF8));
  LocalFree(wide);
  return args;
}

// Joins the multithreaded apartment for the life of the object.
class CApartment {
 public:
  CApartment() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~CApartment() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  HRESULT Result() const { return m_hr; }

 private:
  HRESULT m_hr;
};

struct Command {
  ClientPage page;
  bool hasPage = false;
  bool follow = false;
  FollowLimits limits;
  bool stations = false;
  bool search = false;
  SearchRequest request;
  int64_t station = -1;
  int64_t waitSeconds = -1;
  bool inproc = false;
  ttx::tools::PageTextOptions text;
};

// The command line into `command`; "" when it is usable, else the reason.
std::string Interpret(CCommandLine& line, Command* command) {
  const std::vector<std::string>& positional = line.Positional();
  command->stations = line.Has("stations");
  command->search = line.Has("search");
  command->follow = line.Has("follow");
  command->inproc = line.Has("inproc");
  command->text.rowNumbers = line.Has("row-numbers");
  command->text.reveal = line.Has("reveal");
  command->text.alternateSet = line.Has("alternate-set");

  if (positional.size() > 2) return "too many arguments: give one page and at most one subpage";
  if (!positional.empty()) {
    if (!ttx::tools::ParsePageNumber(positional[0], &command->page.magazine, &command->page.page)) {
      return "page number \"" + positional[0] + "\" is not usable: give 100 to 8FF";
    }
    command->hasPage = true;
  }
  if (positional.size() == 2) {
    // Subpages are numbered as on screen: 0 and 1 are index 0, n is index n - 1.
    const std::string& text = positional[1];
    int number = 0;
    bool digits = !text.empty() && text.size() <= 2;
    for (char c : text) {
      digits = digits && c >= '0' && c <= '9';
      number = number * 10 + (c - '0');
    }
    if (!digits || number > kMaxSubPageNumber) {
      return "subpage \"" + text + "\" is not usable: give 0 to 85";
    }
    command->page.subPage = ttx::SubPageIndexFromNumber(number);
  }
  const int commands = (command->hasPage ? 1 : 0) + (command->stations ? 1 : 0) + (command->search ? 1 : 0);
  if (commands > 1) return "give one of: a page, --stations, --search";
  if (commands == 0 && !line.Has("station")) return "nothing to do: give a page, --stations, --search or --station";
  if (!command->hasPage && (command->follow || line.Has("wait-for-page") || line.Has("updates"))) {
    return "--follow, --updates and --wait-for-page need a page";
  }
  if (line.Has("updates") && !command->follow) return "--updates needs --follow";
  if (line.Has("seconds") && !command->follow && !command->search) return "--seconds needs --follow or --search";
  if (!command->search && (line.Has("all-words") || line.Has("case") || line.Has("whole-word"))) {
    return "--all-words, --case and --whole-word need --search";
  }

  int64_t number = 0;
  if (!line.Number("station", 0, 32767, -1, &command->station)) return line.Error();
  if (!line.Number("wait-for-page", 1, 3600, -1, &command->waitSeconds)) return line.Error();
  if (!line.Number("seconds", 1, 86400, command->search ? 60 : 0, &number)) return line.Error();
  command->limits.seconds = static_cast<uint32_t>(number);
  command->request.seconds = static_cast<uint32_t>(number);
  if (!line.Number("updates", 1, 1000000, 0, &number)) return line.Error();
  command->limits.updates = static_cast<uint32_t>(number);

  if (command->search) {
    const std::string phrase = line.Text("search", "");
    command->request.phrase = ttx::Widen(phrase, CP_UTF8);
    command->request.allWords = line.Has("all-words");
    command->request.matchCase = line.Has("case");
    command->request.wholeWord = line.Has("whole-word");
  }
  return "";
}

HRESULT RunCommand(CTeletextClient& client, const Command& command) {
  HRESULT hr = S_OK;
  if (command.station >= 0) {
    hr = client.SelectStation(static_cast<short>(command.station), kStationTimeoutMs);
    if (hr != S_OK) return hr;
    if (!command.hasPage && !command.stations && !command.search) {
      std::cout << "station " << command.station << " selected\n";
    }
  }
  if (command.hasPage && command.waitSeconds > 0) {
    hr = client.WaitForPage(command.page, static_cast<uint32_t>(command.waitSeconds * 1000));
    if (hr != S_OK) return hr;
  }
  if (command.stations) return client.ListStations();
  if (command.search) return client.Search(command.request);
  if (command.hasPage) return command.follow ? client.Follow(command.page, command.limits) : client.PrintPage(command.page);
  return hr;
}

int Run() {
  CCommandLine line(
      "ttxclient", "[options] (PAGE [SUBPAGE] | --stations | --search PHRASE)",
      "Shows the teletext server's cache from a console: a page of the current station as text\n"
      "(PAGE 100 to 8FF, SUBPAGE as numbered on screen), the page followed as it changes,\n"
      "the stations, or the pages that match a search.",
      {{"follow", nullptr, "print the page again whenever it changes, and its magazine's header"},
       {"seconds", "N", "follow for N seconds; a search waits at most N seconds (60)"},
       {"updates", "N", "follow until the page has been printed again N times"},
       {"wait-for-page", "N", "first wait up to N seconds for the page to be cached"},
       {"stations", nullptr, "list the stations and the current one"},
       {"search", "PHRASE", "list the pages holding any word of PHRASE"},
       {"all-words", nullptr, "with --search: pages holding every word"},
       {"case", nullptr, "with --search: match upper and lower case exactly"},
       {"whole-word", nullptr, "with --search: match whole words only"},
       {"station", "N", "select station N first (as the tuner numbers them)"},
       {"row-numbers", nullptr, "start each row with its number"},
       {"reveal", nullptr, "show concealed text"},
       {"alternate-set", nullptr, "use the alternate national character sets"},
       {"inproc", nullptr, "create the server in this process (for tests)"}});

  const std::vector<std::string> args = Utf8Arguments();
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  if (!line.Parse(static_cast<int>(argv.size()), argv.data())) return line.Refuse(line.Error());
  if (line.Has("help")) {
    std::cout << line.Usage();
    return 0;
  }
  Command command;
  const std::string problem = Interpret(line, &command);
  if (!problem.empty()) return line.Refuse(problem);

  // Pages are written as UTF-8; a console shows them so only in its UTF-8
  // code page (redirected output is unaffected).
  SetConsoleOutputCP(CP_UTF8);

  CApartment apartment;
  if (FAILED(apartment.Result())) {
    return line.Fail("CoInitializeEx failed: " + DescribeHResult(apartment.Result()));
  }
  ComPtr<ITeletextServer> server;
  const DWORD context = command.inproc ? CLSCTX_INPROC_SERVER : CLSCTX_LOCAL_SERVER;
  const HRESULT created = CoCreateInstance(CLSID_lumiserver, nullptr, context, IID_ITeletextServer,
                                           reinterpret_cast<void**>(server.Receive()));
  if (FAILED(created)) {
    return line.Fail(std::string("cannot create the teletext server (CoCreateInstance, ") +
                     (command.inproc ? "in process" : "local server") + "): " + DescribeHResult(created));
  }

  CTeletextClient client(server.Get(), std::cout, std::cerr, command.text);
  SetInterruptible(&client);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  const HRESULT hr = RunCommand(client, command);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  SetInterruptible(nullptr);
  std::cout.flush();
  return hr == S_OK ? 0 : 1;
}

}  // namespace

int main() { return Run(); }

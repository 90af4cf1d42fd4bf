// CTeletextClient: what ttxclient does, over any ITeletextServer (the one
// COM starts in the proxy process, or an in-process server in tests).
//
// Every operation runs on the calling thread, which MUST be in the
// multithreaded apartment (callbacks are then delivered without a message
// pump).  Sinks only queue the server's callbacks; this thread reads pages
// and header rows and prints.  Pages and results go to `out`, and every
// failure to `err` as one line naming the failing call and its HRESULT.
//
// Results: S_OK when the operation did what was asked; a failure HRESULT
// when a server call failed; S_FALSE when the server answered but the
// thing asked for is not there (page not cached, no station, time ran
// out, interrupted).  Either way the reason has been printed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "ClientEvents.h"
#include "ComPtr.h"
#include "PageText.h"
#include "lumiserver.h"

// A page as the client names it: magazine 0-7 (0 is magazine 8), page
// number byte, and a subpage index or kAnySubPage.
struct ClientPage {
  static constexpr int kAnySubPage = -1;
  int magazine = 1;
  int page = 0x00;
  int subPage = kAnySubPage;
};

struct FollowLimits {
  uint32_t seconds = 0;  // 0: no time limit
  uint32_t updates = 0;  // 0: no limit on the pages printed
};

struct SearchRequest {
  std::wstring phrase;
  bool allWords = false;
  bool matchCase = false;
  bool wholeWord = false;
  uint32_t seconds = 60;  // how long to wait for Finished
};

class CTeletextClient {
 public:
  // `server` is held for the client's lifetime.
  CTeletextClient(ITeletextServer* server, std::ostream& out, std::ostream& err,
                  ttx::tools::PageTextOptions text = {});

  // Any thread, for example a console control handler: the running wait
  // ends at once and the operation cleans up (unadvise, end the search).
  void Interrupt() { m_events->Interrupt(); }

  // Header lines while following are shown at most once per interval.
  void SetHeaderInterval(uint32_t ms) { m_headerIntervalMs = ms; }
  // How often WaitForPage and SelectStation look again.
  void SetPollInterval(uint32_t ms) { m_pollMs = ms; }

  // SetStation, then waits up to `timeoutMs` for the tuner to report it as
  // the current station.  A station beyond the tuner's list is refused.
  HRESULT SelectStation(short station, uint32_t timeoutMs);
  // Waits up to `timeoutMs` for the page (any subpage, or the one asked
  // for) to be in the cache of the current station.
  HRESULT WaitForPage(const ClientPage& page, uint32_t timeoutMs);
  // The page as text, after one line naming it.  Any subpage: the first
  // one cached.
  HRESULT PrintPage(const ClientPage& page);
  // Prints the page if cached, then again on every change of it (of the
  // subpage asked for, if any), and the rolling header of its magazine on
  // header changes, until a limit is reached or Interrupt; then unadvises.
  HRESULT Follow(const ClientPage& page, const FollowLimits& limits);
  // The stations the tuner reports, marking the current one.
  HRESULT ListStations();
  // A whole-cache search of the current station: one line per hit, then a
  // line for the end; the search is ended in every case.  S_FALSE when no
  // station is being received or the search did not finish in time.
  HRESULT Search(const SearchRequest& request);

 private:
  // The current station; S_FALSE (printed) when none is being received.
  HRESULT CurrentStation(short* station);
  // GetTeletextPage; S_FALSE (not printed) when not cached.
  HRESULT FetchPage(short station, const ClientPage& page, LONG bias, BYTE* subPage, TELETEXT_PAGE* record);
  void PrintRecord(short station, const ClientPage& page, BYTE subPage, const TELETEXT_PAGE& record);
  void PrintHeader(short station, int magazine);
  void PrintHit(const ClientEvent& hit);
  // Prints "what: hr" to err and returns hr.
  HRESULT Failed(const std::string& what, HRESULT hr);
  // false when the wait was interrupted.
  bool Pause(uint32_t ms);

  ComPtr<ITeletextServer> m_server;
  std::ostream& m_out;
  std::ostream& m_err;
  ttx::tools::PageTextOptions m_text;
  std::shared_ptr<CClientEvents> m_events;
  uint32_t m_operation = 0;  // tag of the sinks of the running operation
  uint32_t m_headerIntervalMs = 1000;
  uint32_t m_pollMs = 100;
};

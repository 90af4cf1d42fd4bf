// What ttxclient does, over any ITeletextServer.
#include "TeletextClient.h"

#include <string>

#include "HResultText.h"
#include "HeaderSink.h"
#include "IntervalGate.h"
#include "PageSink.h"
#include "SearchSink.h"
#include "TextConversion.h"

namespace {

// Cookie value before the server assigns one.
constexpr DWORD kNoConnection = 0xFFFFFFFF;
// Bias for GetTeletextPage asking for exactly the subpage given.
constexpr LONG kExactSubPage = -1;
// Bias used with subpage 0 for the any-subpage case; the index printed is the one read back
// through the subpage pointer.
constexpr LONG kForward = 0;

const ttx::PageRecord& AsRecord(const TELETEXT_PAGE& page) {
  // The cast below relies on one layout, so a size change in either struct breaks the build
  // instead of misreading.
  static_assert(sizeof(TELETEXT_PAGE) == sizeof(ttx::PageRecord), "one layout for the page record");
  return reinterpret_cast<const ttx::PageRecord&>(page);
}

std::string Name(const ClientPage& page) { return ttx::tools::PageName(page.magazine, page.page); }

// Subpages as users count them: index i is subpage i + 1.
std::string SubPageText(const ClientPage& page) {
  // For example index 0 gives " subpage 1"; kAnySubPage gives no text, so messages name only the
  // page.
  return page.subPage == ClientPage::kAnySubPage ? std::string() : " subpage " + std::to_string(page.subPage + 1);
}

// Milliseconds left until `deadline` (a GetTickCount64 value), 0 when past.
uint32_t Remaining(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  // A past deadline gives 0 instead of letting the unsigned subtraction wrap to a huge wait.
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

}  // namespace

// Each sink holds a copy of m_events, so the queue outlives the client when the server releases a
// sink late.
CTeletextClient::CTeletextClient(ITeletextServer* server, std::ostream& out, std::ostream& err,
                                 ttx::tools::PageTextOptions text)
    : m_server(server), m_out(out), m_err(err), m_text(text), m_events(std::make_shared<CClientEvents>()) {}

HRESULT CTeletextClient::Failed(const std::string& what, HRESULT hr) {
  m_err << what << " failed: " << DescribeHResult(hr) << "\n";
  // Flushing puts the failure line out at once, before any later output on m_out.
  m_err.flush();
  return hr;
}

bool CTeletextClient::Pause(uint32_t ms) {
  // Tag 0 belongs to no operation: only Interrupt ends this wait early.
  const std::optional<ClientEvent> event = m_events->Wait(0, ms);
  // A timeout means the whole pause passed; events popped meanwhile carry other tags and are
  // discarded by Wait.
  return !(event && event->kind == ClientEventKind::Interrupted);
}

HRESULT CTeletextClient::CurrentStation(short* station) {
  *station = -1;
  const HRESULT hr = m_server->GetStation(station);
  if (FAILED(hr)) return Failed("GetStation", hr);
  if (*station < 0) {
    m_err << "no station is being received (the server reports station " << *station << ")\n";
    // S_FALSE separates "answered, but nothing received" from a failed call; the reason is printed
    // here so callers just return.
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CTeletextClient::FetchPage(short station, const ClientPage& page, LONG bias, BYTE* subPage,
                                   TELETEXT_PAGE* record) {
  const HRESULT hr = m_server->GetTeletextPage(station, static_cast<BYTE>(page.magazine), static_cast<BYTE>(page.page),
                                               subPage, record, bias);
  if (FAILED(hr)) return Failed("GetTeletextPage for page " + Name(page), hr);
  // Any other success code becomes S_FALSE; callers read S_OK as "record filled".
  return hr == S_OK ? S_OK : S_FALSE;
}

void CTeletextClient::PrintRecord(short station, const ClientPage& page, BYTE subPage, const TELETEXT_PAGE& record) {
  BYTE slots = 0;
  const HRESULT hr =
      m_server->GetNumSubPages(station, static_cast<BYTE>(page.magazine), static_cast<BYTE>(page.page), &slots);
  // A failed count is reported, but the page is still printed, only without the total.
  if (FAILED(hr)) Failed("GetNumSubPages for page " + Name(page), hr);
  m_out << "page " << Name(page) << " subpage " << subPage + 1;
  // The total is shown only when it covers the subpage: index 2 printed as "subpage 3" with 2
  // slots would read "3 of 2".
  if (hr == S_OK && slots > subPage) m_out << " of " << static_cast<int>(slots);
  m_out << " (station " << station << ")\n" << ttx::tools::PageText(AsRecord(record), m_text);
  m_out.flush();
}

void CTeletextClient::PrintHeader(short station, int magazine) {
  // One 42-byte row, the row size PrintHit assumes too.
  BYTE row[42];
  const HRESULT hr = m_server->GetHeaderRow(station, static_cast<BYTE>(magazine), row);
  if (FAILED(hr)) {
    Failed("GetHeaderRow", hr);
    return;
  }
  m_out << "header " << ttx::tools::HeaderRowText(row, m_text) << "\n";
  m_out.flush();
}

HRESULT CTeletextClient::SelectStation(short station, uint32_t timeoutMs) {
  short count = 0;
  HRESULT hr = m_server->GetNumStations(&count);
  if (FAILED(hr)) return Failed("GetNumStations", hr);
  // Without a station list (no tuner has reported one) the request still
  // goes to the server: the tuner may know more than it said.
  if (station < 0 || (count > 0 && station >= count)) {
    // With 5 stations reported, 5 and -1 are refused; with none reported, only negatives are.
    m_err << "station " << station << " does not exist (the tuner reports " << count << " stations)\n";
    return S_FALSE;
  }
  hr = m_server->SetStation(station);
  if (FAILED(hr)) return Failed("SetStation(" + std::to_string(station) + ")", hr);
  // The station changes only when the tuner reports it.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  short current = -1;
  for (;;) {
    hr = m_server->GetStation(&current);
    if (FAILED(hr)) return Failed("GetStation", hr);
    // Success only once GetStation reports the requested station.
    if (current == station) return S_OK;
    const uint32_t left = Remaining(deadline);
    if (left == 0) break;
    // Each pause is the smaller of the time left and m_pollMs: with a 250 ms timeout and 100 ms
    // polls it pauses 100, 100, then 50, and GetStation is asked once more before giving up.
    if (!Pause(left < m_pollMs ? left : m_pollMs)) {
      m_err << "interrupted while waiting for station " << station << "\n";
      return S_FALSE;
    }
  }
  // Dividing by 1000.0 prints fractions, for example 2500 as 2.5 s.
  m_err << "station " << station << " was not selected within " << timeoutMs / 1000.0
        << " s (the current station is " << current << ")\n";
  return S_FALSE;
}

HRESULT CTeletextClient::WaitForPage(const ClientPage& page, uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  TELETEXT_PAGE record;
  for (;;) {
    // The station is read each time: it may be reported only after start.
    short station = -1;
    HRESULT hr = m_server->GetStation(&station);
    if (FAILED(hr)) return Failed("GetStation", hr);
    // Without a station yet, no fetch is tried and the loop polls again.
    if (station >= 0) {
      BYTE subPage = static_cast<BYTE>(page.subPage == ClientPage::kAnySubPage ? 0 : page.subPage);
      hr = FetchPage(station, page, page.subPage == ClientPage::kAnySubPage ? kForward : kExactSubPage, &subPage,
                     &record);
      // A cached page or a failure ends the wait; only S_FALSE (not yet cached) polls again.
      if (hr != S_FALSE) return hr;
    }
    const uint32_t left = Remaining(deadline);
    if (left == 0) break;
    if (!Pause(left < m_pollMs ? left : m_pollMs)) {
      m_err << "interrupted while waiting for page " << Name(page) << "\n";
      return S_FALSE;
    }
  }
  m_err << "page " << Name(page) << SubPageText(page) << " did not arrive within " << timeoutMs / 1000.0 << " s\n";
  return S_FALSE;
}

HRESULT CTeletextClient::PrintPage(const ClientPage& page) {
  short station = -1;
  HRESULT hr = CurrentStation(&station);
  if (hr != S_OK) return hr;
  const bool any = page.subPage == ClientPage::kAnySubPage;
  BYTE subPage = static_cast<BYTE>(any ? 0 : page.subPage);
  TELETEXT_PAGE record;
  hr = FetchPage(station, page, any ? kForward : kExactSubPage, &subPage, &record);
  // Only the not-cached case is reported here; failures were already printed by FetchPage.
  if (hr == S_FALSE) m_err << "page " << Name(page) << SubPageText(page) << " is not in the cache of station " << station << "\n";
  if (hr != S_OK) return hr;
  // subPage now holds the index read back, so with any subpage the one found is printed.
  PrintRecord(station, page, subPage, record);
  return S_OK;
}

HRESULT CTeletextClient::Follow(const ClientPage& page, const FollowLimits& limits) {
  short station = -1;
  HRESULT hr = CurrentStation(&station);
  if (hr != S_OK) return hr;
  const bool any = page.subPage == ClientPage::kAnySubPage;
  // A fresh tag per operation: events still queued or arriving late from earlier sinks carry older
  // tags and are dropped by Wait.
  const uint32_t tag = ++m_operation;

  ComPtr<IPageAdvise> pageSink;
  ComPtr<IHeaderAdvise> headerSink;
  hr = CPageSink::Create(m_events, tag, pageSink.Receive());
  // The header sink is created only when the page sink was.
  if (SUCCEEDED(hr)) hr = CHeaderSink::Create(m_events, tag, headerSink.Receive());
  if (FAILED(hr)) return Failed("creating the advise sinks", hr);

  DWORD pageCookie = kNoConnection;
  hr = m_server->AdvisePage(station, static_cast<BYTE>(page.magazine), static_cast<BYTE>(page.page),
                            static_cast<BYTE>(any ? 0 : page.subPage), &pageCookie, pageSink.Get());
  if (FAILED(hr)) return Failed("AdvisePage for page " + Name(page), hr);
  DWORD headerCookie = kNoConnection;
  hr = m_server->AdviseHeader(station, static_cast<BYTE>(page.magazine), &headerCookie, headerSink.Get());
  if (FAILED(hr)) {
    // The first character of the page name stands for the magazine.
    Failed("AdviseHeader for magazine " + Name(page).substr(0, 1), hr);
    // The page connection already made is undone, so the server keeps no sink of this failed
    // operation.
    const HRESULT undo = m_server->UnAdvisePage(&pageCookie);
    if (FAILED(undo)) Failed("UnAdvisePage", undo);
    return hr;
  }

  m_out << "following page " << Name(page) << SubPageText(page) << " (station " << station << ")\n";
  TELETEXT_PAGE record;
  BYTE subPage = static_cast<BYTE>(any ? 0 : page.subPage);
  hr = FetchPage(station, page, any ? kForward : kExactSubPage, &subPage, &record);
  // The first print happens only when already cached; a page not yet cached is still followed.
  if (hr == S_OK) PrintRecord(station, page, subPage, record);
  // A not-cached S_FALSE becomes S_OK so the loop runs; a failure skips the loop but still reaches
  // the unadvise calls.
  HRESULT result = SUCCEEDED(hr) ? S_OK : hr;

  // Widening before multiplying keeps large limits from wrapping: 5000000 s times 1000 exceeds 32
  // bits.
  const ULONGLONG deadline = GetTickCount64() + uint64_t{limits.seconds} * 1000;
  ttx::tools::CIntervalGate headerGate(m_headerIntervalMs);
  uint32_t updates = 0;
  const char* reason = "time limit reached";
  while (SUCCEEDED(result)) {
    // No time limit waits with INFINITE rather than a computed remainder.
    const uint32_t wait = limits.seconds == 0 ? INFINITE : Remaining(deadline);
    const std::optional<ClientEvent> event = m_events->Wait(tag, wait);
    if (!event) break;  // time limit
    if (event->kind == ClientEventKind::Interrupted) {
      reason = "interrupted";
      result = S_FALSE;
      break;
    }
    if (event->kind == ClientEventKind::HeaderChanged) {
      // The gate is asked with the current tick; the row is read fresh, so a skipped change is
      // covered by the next header printed.
      if (headerGate.Pass(GetTickCount64())) PrintHeader(station, page.magazine);
      continue;
    }
    // Other kinds, and with a fixed subpage the changes of other subpages, are ignored.
    if (event->kind != ClientEventKind::PageChanged || (!any && event->subPage != page.subPage)) continue;
    subPage = event->subPage;
    // The exact bias fetches the subpage that changed, not the first cached one.
    hr = FetchPage(station, page, kExactSubPage, &subPage, &record);
    if (FAILED(hr)) result = hr;
    if (hr != S_OK) continue;  // gone again before we looked: nothing to show
    PrintRecord(station, page, subPage, record);
    // Limit 0 is never met after the increment, so it means no limit; limit 3 stops after the
    // third print.
    if (++updates == limits.updates) {
      reason = "update limit reached";
      break;
    }
  }

  // Both connections are undone whatever happened above.
  hr = m_server->UnAdviseHeader(&headerCookie);
  // An unadvise failure overrides the result, even an earlier S_FALSE.
  if (FAILED(hr)) result = Failed("UnAdviseHeader", hr);
  hr = m_server->UnAdvisePage(&pageCookie);
  if (FAILED(hr)) result = Failed("UnAdvisePage", hr);
  m_out << "stopped following page " << Name(page) << " after " << updates << (updates == 1 ? " update" : " updates")
        << " (" << reason << ")\n";
  m_out.flush();
  return result;
}

HRESULT CTeletextClient::ListStations() {
  short count = 0;
  short current = -1;
  HRESULT hr = m_server->GetNumStations(&count);
  if (FAILED(hr)) return Failed("GetNumStations", hr);
  hr = m_server->GetStation(&current);
  if (FAILED(hr)) return Failed("GetStation", hr);
  m_out << count << (count == 1 ? " station" : " stations") << ", current station ";
  if (current < 0) m_out << "none\n";
  else m_out << current << "\n";
  for (short i = 0; i < count; ++i) {
    BSTR name = nullptr;
    hr = m_server->GetStationName(i, &name);
    if (FAILED(hr)) return Failed("GetStationName(" + std::to_string(i) + ")", hr);
    // A null BSTR is read as length 0, giving an empty name.
    const std::string text = ttx::Narrow(std::wstring_view(name, name != nullptr ? SysStringLen(name) : 0), CP_UTF8);
    SysFreeString(name);
    m_out << i << " " << text << (i == current ? " (current)" : "") << "\n";
  }
  m_out.flush();
  return S_OK;
}

void CTeletextClient::PrintHit(const ClientEvent& hit) {
  const ClientPage page{hit.magazine, hit.page, hit.subPage};
  constexpr int kRowSize = 42;
  // Position is an offset into 42-byte rows: 130 gives row 3 and remainder 4, so column 2.
  const int row = hit.position / kRowSize;
  const int column = hit.position % kRowSize - 2;  // text columns 0-39
  m_out << "found page " << Name(page) << " subpage " << hit.subPage + 1 << " row " << row << " column " << column;
  // The row as it reads now; the page may have changed or gone since.
  TELETEXT_PAGE record;
  BYTE subPage = hit.subPage;
  // Only rows 0 to 25 are fetched; the hit's channel is used as the station.
  if (row >= 0 && row <= 25 && FetchPage(hit.channel, page, kExactSubPage, &subPage, &record) == S_OK) {
    const ttx::PageRecord& text = AsRecord(record);
    m_out << ": "
          << (row == 0 ? ttx::tools::HeaderRowText(text.Header, m_text)
                       : ttx::tools::DisplayRowText(text.Display[row - 1], ttx::tools::NationalOption(text.Header),
                                                    m_text));
  }
  m_out << "\n";
  m_out.flush();
}

HRESULT CTeletextClient::Search(const SearchRequest& request) {
  // The server searches the current station's cache: without one there is
  // nothing to search, which is worth saying rather than finding nothing.
  short station = -1;
  // The station is only checked here; it is not passed to the search call.
  HRESULT hr = CurrentStation(&station);
  if (hr != S_OK) return hr;
  const uint32_t tag = ++m_operation;
  ComPtr<ISearchAdvise> sink;
  hr = CSearchSink::Create(m_events, tag, sink.Receive());
  if (FAILED(hr)) return Failed("creating the search sink", hr);
  BSTR phrase = SysAllocStringLen(request.phrase.data(), static_cast<UINT>(request.phrase.size()));
  if (phrase == nullptr) return Failed("SysAllocStringLen", E_OUTOFMEMORY);
  DWORD cookie = kNoConnection;
  // Progress reports on: without them a search for any of the words
  // reports no hits.
  hr = m_server->StartTeletextSearch(phrase, request.allWords, request.matchCase, request.wholeWord, &cookie,
                                     sink.Get(), TRUE);
  // The BSTR is freed right after the call, whether or not it succeeded.
  SysFreeString(phrase);
  if (FAILED(hr)) return Failed("StartTeletextSearch", hr);

  const ULONGLONG deadline = GetTickCount64() + uint64_t{request.seconds} * 1000;
  int hits = 0;
  // Stays S_FALSE unless SearchFinished arrives.
  HRESULT result = S_FALSE;
  for (;;) {
    // With seconds 0 the wait is 0, so only events already queued are read before giving up.
    const std::optional<ClientEvent> event = m_events->Wait(tag, Remaining(deadline));
    if (!event) {
      m_err << "the search did not finish within " << request.seconds << " s\n";
      break;
    }
    if (event->kind == ClientEventKind::Interrupted) {
      m_err << "search interrupted\n";
      break;
    }
    if (event->kind == ClientEventKind::FoundPage) {
      ++hits;
      PrintHit(*event);
    } else if (event->kind == ClientEventKind::SearchFinished) {
      m_out << "search finished: " << hits << (hits == 1 ? " hit" : " hits") << "\n";
      result = S_OK;
      break;
    }
  }
  // Every search started is ended, finished or not, so the server frees it.
  hr = m_server->EndTeletextSearch(cookie);
  // A failed end overrides the result, even a finished search's S_OK.
  if (FAILED(hr)) result = Failed("EndTeletextSearch", hr);
  m_out.flush();
  return result;
}

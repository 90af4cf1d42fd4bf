// Whole-cache search through ITeletextServer under Wine: hits, progress,
// the end, stopping and cookies.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "HResultAssertions.h"
#include "ServerTestSupport.h"
#include "StackObject.h"
#include "TeletextServer.h"

namespace {

using ttxtest::HeaderFields;
using ttxtest::Packet;

// The cookie value meaning no search. A refused start writes it back.
constexpr DWORD kNone = 0xFFFFFFFF;

// Records the search callbacks; Finished sets an event.  With `slow` each
// progress report waits a little so a test can end the search midway.
class CSearchSink final : public ttxtest::CStackObject<ISearchAdvise> {
 public:
  // Manual reset: once Finished has set the event, later waits return at once.
  explicit CSearchSink(bool slow = false) : m_slow(slow), m_finished(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CSearchSink() override { CloseHandle(m_finished); }

  // Callbacks may come on the search thread, so Log and Calls both take m_lock.
  STDMETHODIMP MadeProgress(int progress, int total) noexcept override {
    Log("MadeProgress " + std::to_string(progress) + " " + std::to_string(total));
    if (m_slow) Sleep(20);
    return S_OK;
  }
  STDMETHODIMP Finished() noexcept override {
    Log("Finished");
    SetEvent(m_finished);
    return S_OK;
  }
  STDMETHODIMP FoundPage(short channel, BYTE magazine, BYTE page, BYTE subPage, int pos, int length) noexcept override {
    Log("FoundPage " + std::to_string(channel) + " " + std::to_string(magazine) + " " + std::to_string(page) + " " +
        std::to_string(subPage) + " " + std::to_string(pos) + " " + std::to_string(length));
    return S_OK;
  }
  STDMETHODIMP ProgressInfoUnavailable() noexcept override {
    Log("ProgressInfoUnavailable");
    return S_OK;
  }

  // False after 10 seconds without Finished.
  bool WaitFinished() { return WaitForSingleObject(m_finished, 10000) == WAIT_OBJECT_0; }
  // A copy taken under the lock, so callers can go through it while callbacks still arrive.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }

 private:
  void Log(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(call);
  }
  bool m_slow;
  HANDLE m_finished;
  std::mutex m_lock;
  std::vector<std::string> m_calls;
};

class SearchTest : public ttxtest::ServerTest {
 protected:
  // FoundPage gives the magazine as sent (0 for 802) and the page in decimal (0x20 is 32). Its
  // subpage field is the index, so subcode 1 is 0 and subcode 2 is 1.
  void SetUp() override {
    ttxtest::ServerTest::SetUp();
    // Page 120 with two subpages, page 345 and page 802.
    Transmit(1, 0x20, 0x0001, "Weather: rain and sun");
    Transmit(1, 0x20, 0x0002, "RAIN ALL DAY");
    Transmit(3, 0x45, 0, "London news");
    Transmit(0, 0x02, 0, "Sun on Sunday");
  }
  void Transmit(int magazine, int page, int subcode, const char* row1) {
    HeaderFields h;
    h.magazine = magazine, h.page = page, h.subcode = subcode, h.text = "SEARCH";
    Deliver(ttxtest::EndedPage(h, row1));
  }

  // Runs a search to its end and gives back the sink's calls.
  std::vector<std::string> Search(const wchar_t* phrase, LONG allWords, LONG matchCase, LONG wholeWord,
                                  LONG progress) {
    // The cookie starts at kNone, so a start that never writes a cookie fails the check below.
    CSearchSink sink;
    DWORD cookie = kNone;
    BSTR text = SysAllocString(phrase);
    const HRESULT hr = m_server->StartTeletextSearch(text, allWords, matchCase, wholeWord, &cookie, sink.Unknown(),
                                                     progress);
    SysFreeString(text);
    EXPECT_HR(hr, S_OK);
    EXPECT_NE(cookie, kNone);
    EXPECT_TRUE(sink.WaitFinished());
    EXPECT_HR(m_server->EndTeletextSearch(cookie), S_OK);
    // The thread drops its reference just after Finished.
    EXPECT_TRUE(sink.WaitUntilReleased()) << "the search released its sink; refs " << sink.Refs();
    return sink.Calls();
  }

};

using Calls = std::vector<std::string>;

// Row 1 starts at text position 42; its text at 44.
TEST_F(SearchTest, AllWordsReportsPagesWithEveryWordAtTheFirstWordsMatch) {
  // Row 1's text starts at 44, so "rain" in "Weather: rain and sun" is at 44 + 9 = 53, length 4.
  // Only the first subpage holds both words, and the hit is reported at the first word of the
  // phrase.
  const Calls calls = Search(L"rain sun", 1, 0, 0, 0);
  EXPECT_EQ(calls.front(), "ProgressInfoUnavailable");
  EXPECT_EQ(calls.back(), "Finished");
  const Calls expected{"ProgressInfoUnavailable", "FoundPage 0 1 32 0 53 4", "Finished"};
  EXPECT_EQ(calls, expected) << "subpage 1 has no sun; 802 has no rain";
}

// Without case, "rain" matches both subpages, and "RAIN" at the start of the second is at 44. "on"
// as a whole word is 44 + 4 = 48 in "Sun on Sunday". The spaces around "news" are dropped, so it
// is found at 44 + 7 = 51 in "London news".
TEST_F(SearchTest, CaseAndWholeWords) {
  struct Case {
    const wchar_t* phrase;
    LONG matchCase, wholeWord;
    Calls hits;
  } cases[] = {
      {L"rain", 0, 0, {"FoundPage 0 1 32 0 53 4", "FoundPage 0 1 32 1 44 4"}},
      {L"RAIN", 1, 0, {"FoundPage 0 1 32 1 44 4"}},
      {L"on", 0, 1, {"FoundPage 0 0 2 0 48 2"}},  // not inside London or Sunday
      {L"  news  ", 0, 0, {"FoundPage 0 3 69 0 51 4"}},
  };
  for (const Case& c : cases) {
    const Calls calls = Search(c.phrase, 1, c.matchCase, c.wholeWord, 0);
    Calls hits;
    for (const std::string& call : calls) {
      if (call.rfind("FoundPage", 0) == 0) hits.push_back(call);
    }
    EXPECT_EQ(hits, c.hits) << "phrase '" << std::string(c.phrase, c.phrase + wcslen(c.phrase)) << "'";
  }
}

// Any-word hits come only when progress is asked for. Progress then runs 0, 256 ... 1792, eight
// reports with a total of 0. Each page is reported once, at its first match: "Sun" at 44 on 802,
// "sun" at 62 on 120 and "news" at 51 on 345.
TEST_F(SearchTest, AnyWordReportsHitsOnlyWithProgress) {
  const Calls quiet = Search(L"sun news", 0, 0, 0, 0);
  EXPECT_EQ(quiet, (Calls{"ProgressInfoUnavailable", "Finished"}));

  const Calls loud = Search(L"sun news", 0, 0, 0, 1);
  Calls progress, hits;
  for (const std::string& call : loud) {
    if (call.rfind("MadeProgress", 0) == 0) progress.push_back(call);
    if (call.rfind("FoundPage", 0) == 0) hits.push_back(call);
  }
  Calls expected;
  for (int k = 0; k <= 1792; k += 256) expected.push_back("MadeProgress " + std::to_string(k) + " 0");
  EXPECT_EQ(progress, expected) << "no tuner: 0 stations";
  EXPECT_EQ(hits, (Calls{"FoundPage 0 0 2 0 44 3", "FoundPage 0 1 32 0 62 3", "FoundPage 0 3 69 0 51 4"}));
  EXPECT_EQ(loud.back(), "Finished");
}

// Each progress report sleeps 20 ms, so ending after 30 ms stops the search before all eight
// reports. Finished still comes last, and the sink is released.
TEST_F(SearchTest, EndingASearchStopsItWithinAPageAndFinishedFollows) {
  CSearchSink sink(/*slow=*/true);
  DWORD cookie = kNone;
  BSTR text = SysAllocString(L"rain");
  ASSERT_HR(m_server->StartTeletextSearch(text, 0, 0, 0, &cookie, sink.Unknown(), 1), S_OK);
  SysFreeString(text);
  Sleep(30);
  EXPECT_HR(m_server->EndTeletextSearch(cookie), S_OK);
  ASSERT_TRUE(sink.WaitFinished());
  EXPECT_LT(sink.CallsStartingWith("MadeProgress").size(), 8u) << "stopped before the end";
  EXPECT_EQ(sink.Calls().back(), "Finished");
  EXPECT_TRUE(sink.WaitUntilReleased()) << "refs " << sink.Refs();
}

// A sink without ISearchAdvise is refused with E_NOINTERFACE and the cookie is set to kNone.
// Ending a cookie that names no search still succeeds.
TEST_F(SearchTest, CookiesAndRefusals) {
  ttxtest::CStackObject<IUnknown> plain;  // no search sink
  DWORD cookie = 5;
  BSTR text = SysAllocString(L"news");
  EXPECT_HR(m_server->StartTeletextSearch(text, 0, 0, 0, &cookie, &plain, 0), E_NOINTERFACE);
  EXPECT_EQ(cookie, kNone);
  SysFreeString(text);
  for (DWORD stale : {kNone, DWORD{0}, DWORD{1234567}}) EXPECT_HR(m_server->EndTeletextSearch(stale), S_OK);

  EXPECT_EQ(Search(L"", 1, 0, 0, 0), (Calls{"ProgressInfoUnavailable", "Finished"})) << "empty phrase";
  // Only 't' remains, and its first match is in "Weather" at 44 + 3 = 47, length 1.
  EXPECT_EQ(Search(L"\u00e9t\u00e9", 1, 0, 0, 0), (Calls{"ProgressInfoUnavailable", "FoundPage 0 1 32 0 47 1", "Finished"}))
      << "non-ASCII letters separate words: only 't' remains";
}

}  // namespace

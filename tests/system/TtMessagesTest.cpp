// The registered WM_TT_* messages: every process that registers the same
// names gets the same numbers, so a slip in one name would leave the server
// and the viewer deaf to each other without any error.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "TtMessages.h"

namespace {

// A pointer to member lets one table serve both tests, read back through messages.*number.
struct MessageCase {
  const wchar_t* name;
  UINT TtMessages::*number;
};

const MessageCase kMessages[] = {
    {L"WM_TT_PAGECHANGED", &TtMessages::PageChanged},
    {L"WM_TT_SUBPAGECHANGED", &TtMessages::SubPageChanged},
    {L"WM_TT_NUMSUBPAGESCHANGED", &TtMessages::NumSubPagesChanged},
    {L"WM_TT_HEADERCHANGED", &TtMessages::HeaderChanged},
    {L"WM_TT_SERVICEDATACHANGED", &TtMessages::ServiceDataChanged},
    {L"WM_TT_SPECIALADVISE", &TtMessages::SpecialAdvise},
    {L"WM_TT_ASYNCCHANNELCHANGE", &TtMessages::AsyncChannelChange},
    {L"WM_TT_GOTOPAGE", &TtMessages::GotoPage},
    {L"WM_TT_FINDHIT", &TtMessages::FindHit},
    {L"WM_TT_FINDPROGRESS", &TtMessages::FindProgress},
    {L"WM_TT_FINDFINISHED", &TtMessages::FindFinished},
    {L"WM_TT_CHANGECHANNEL", &TtMessages::ChangeChannel},
};

TEST(TtMessages, EachIsTheSystemsNumberForItsName) {
  const TtMessages& messages = TtMessages::Get();
  for (const MessageCase& c : kMessages) {
    SCOPED_TRACE(testing::Message() << c.name);
    // Registering a name that is already registered returns the existing number, and 0 means
    // failure.
    const UINT registered = RegisterWindowMessageW(c.name);
    ASSERT_NE(registered, 0u) << "RegisterWindowMessage failed with " << GetLastError();
    EXPECT_EQ(messages.*c.number, registered);
  }
}

TEST(TtMessages, TwelveDistinctNumbersInTheRegisteredRange) {
  const TtMessages& messages = TtMessages::Get();
  std::set<UINT> numbers;
  for (const MessageCase& c : kMessages) {
    SCOPED_TRACE(testing::Message() << c.name);
    const UINT number = messages.*c.number;
    // Windows hands out registered message numbers only in the range 0xC000 to 0xFFFF.
    EXPECT_GE(number, 0xC000u);
    EXPECT_LE(number, 0xFFFFu);
    numbers.insert(number);
  }
  EXPECT_EQ(numbers.size(), std::size(kMessages));
  // If TtMessages gains another UINT without a table entry, its size no longer matches; this holds
  // only while the struct contains nothing but UINT fields.
  EXPECT_EQ(sizeof(TtMessages), std::size(kMessages) * sizeof(UINT)) << "a message without a case here";
}

}  // namespace

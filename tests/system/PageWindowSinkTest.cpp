// The page window's advise sinks: one COM object with four interfaces and
// one identity, whose methods only post the matching message to the window
// (the header change only for the current header connection), and which
// posts nothing once disconnected from its window.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "HResultAssertions.h"
#include "PageWindowSink.h"
#include "TtMessages.h"

namespace {

using ttx::display::CPageWindowSink;

// One posted message as the test compares it. lParam is not kept.
struct Posted {
  UINT message;
  WPARAM wParam;
};

class PageWindowSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // A message-only window: nothing is shown, and PeekMessage filtered on this handle sees only
    // what the sink posts.
    m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_sink = CPageWindowSink::Create(m_window);
    ASSERT_NE(m_sink, nullptr);
  }
  // Release reaching 0 shows that no notification left a reference behind. The window goes only
  // after the sink.
  void TearDown() override {
    if (m_sink) {
      EXPECT_EQ(m_sink->Release(), 0u);
    }
    DestroyWindow(m_window);
  }

  // Every message waiting for the window.
  std::vector<Posted> TakePosted() {
    std::vector<Posted> posted;
    MSG message;
    while (PeekMessageW(&message, m_window, 0, 0, PM_REMOVE)) posted.push_back({message.message, message.wParam});
    return posted;
  }

  HWND m_window = nullptr;
  CPageWindowSink* m_sink = nullptr;
};

// COM identity: the IUnknown reached through each of the four interfaces is the same pointer.
TEST_F(PageWindowSinkTest, OffersFourInterfacesOnOneIdentity) {
  const IID* offered[] = {&IID_IPageAdvise, &IID_IHeaderAdvise, &IID_IStationAdvise, &IID_IServiceDataAdvise};
  IUnknown* identity = nullptr;
  ASSERT_HR(m_sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  for (const IID* iid : offered) {
    IUnknown* other = nullptr;
    ASSERT_HR(m_sink->QueryInterface(*iid, reinterpret_cast<void**>(&other)), S_OK);
    IUnknown* otherIdentity = nullptr;
    ASSERT_HR(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&otherIdentity)), S_OK);
    EXPECT_EQ(otherIdentity, identity);
    otherIdentity->Release();
    other->Release();
  }
  // Starts non-null, so the check shows that E_NOINTERFACE also clears the out pointer.
  void* absent = reinterpret_cast<void*>(1);
  EXPECT_HR(m_sink->QueryInterface(IID_ISearchAdvise, &absent), E_NOINTERFACE);
  EXPECT_EQ(absent, nullptr);
  EXPECT_HR(m_sink->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // 1, because the fixture's own reference remains.
  EXPECT_EQ(identity->Release(), 1u);
}

// Only the header change with the current cookie 7 posts. QueryStationChange and StationChanged
// post nothing, and StationReload posts kStationReloadMessage. PageChanged carries its argument in
// wParam, and the others carry 0.
TEST_F(PageWindowSinkTest, EachNotificationPostsItsMessage) {
  const TtMessages& tt = TtMessages::Get();
  m_sink->SetHeaderCookie(7);
  EXPECT_HR(m_sink->PageChanged(3), S_OK);
  EXPECT_HR(m_sink->NumSubPagesChanged(), S_OK);
  EXPECT_HR(m_sink->SubPageChanged(), S_OK);
  EXPECT_HR(m_sink->HeaderChanged(6), S_OK);  // another connection: dropped
  EXPECT_HR(m_sink->HeaderChanged(7), S_OK);
  EXPECT_HR(m_sink->QueryStationChange(2), S_OK);
  EXPECT_HR(m_sink->StationChanged(2), S_OK);
  EXPECT_HR(m_sink->StationReload(), S_OK);
  EXPECT_HR(m_sink->ServiceDataUpdate(0, 0, 30, 0), S_OK);
  const std::vector<Posted> posted = TakePosted();
  const Posted expected[] = {{tt.PageChanged, 3},
                             {tt.NumSubPagesChanged, 0},
                             {tt.SubPageChanged, 0},
                             {tt.HeaderChanged, 0},
                             {ttx::display::kStationReloadMessage, 0},
                             {tt.ServiceDataChanged, 0}};
  ASSERT_EQ(posted.size(), std::size(expected));
  for (size_t i = 0; i < posted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(posted[i].message, expected[i].message);
    EXPECT_EQ(posted[i].wParam, expected[i].wParam);
  }
}

TEST_F(PageWindowSinkTest, NoHeaderConnectionAndDisconnectedPostNothing) {
  // Setting cookie 1 and then 0xFFFFFFFF leaves no header connection, so HeaderChanged(1) no
  // longer matches. After Disconnect even the unconditional notifications post nothing, though
  // every call still returns S_OK.
  EXPECT_HR(m_sink->HeaderChanged(0xFFFFFFFF), S_OK);  // "none" is never a connection
  m_sink->SetHeaderCookie(1);
  m_sink->SetHeaderCookie(0xFFFFFFFF);
  EXPECT_HR(m_sink->HeaderChanged(1), S_OK);
  m_sink->Disconnect();
  EXPECT_HR(m_sink->PageChanged(0), S_OK);
  EXPECT_HR(m_sink->StationReload(), S_OK);
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace

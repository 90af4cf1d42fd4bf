// The tests' stack double (tests/support/StackObject.h): its COM face, and
// the failure it reports when it goes while others still hold it or after a
// release too many.
#include <windows.h>
#include <oleidl.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HResultAssertions.h"
#include "StackObject.h"

namespace {

using namespace std::chrono_literals;

class CTwoInterfaces final : public ttxtest::CStackObject<IPersist, IOleWindow> {
 public:
  STDMETHODIMP GetClassID(CLSID* clsid) noexcept override {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  STDMETHODIMP GetWindow(HWND* window) noexcept override {
    *window = nullptr;
    return E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }
};

// QueryInterface is the shared one (MultiInterfaceObjectTest); what it hands
// out counts on the double's own count, which never deletes.
TEST(StackObjectTest, ReferencesCountOnTheOwnersCount) {
  CTwoInterfaces object;
  EXPECT_EQ(object.Refs(), 1u) << "the owner's reference";

  IOleWindow* window = nullptr;
  ASSERT_HR(object.QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
  EXPECT_EQ(window, static_cast<IOleWindow*>(&object));
  IUnknown* identity = nullptr;
  ASSERT_HR(window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, object.Unknown());
  EXPECT_EQ(object.Refs(), 3u);
  void* absent = &absent;
  EXPECT_HR(object.QueryInterface(IID_IStream, &absent), E_NOINTERFACE);
  EXPECT_EQ(object.Refs(), 3u) << "a refusal takes no reference";

  EXPECT_EQ(identity->AddRef(), 4u);
  EXPECT_EQ(identity->Release(), 3u);
  EXPECT_EQ(identity->Release(), 2u);
  EXPECT_EQ(window->Release(), 1u);
}

// The check when the double goes: what a test that leaks a reference, or
// releases one too many, is told.
TEST(StackObjectTest, GoingWhileHeldFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        CTwoInterfaces leaked;
        leaked.AddRef();
      },
      "goes with reference count 2, expected 1");
}

TEST(StackObjectTest, GoingAfterAReleaseTooManyFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        CTwoInterfaces overReleased;
        EXPECT_EQ(overReleased.Release(), 0u);
      },
      "goes with reference count 0, expected 1");
}

// References dropped on another thread, as a search thread or a COM stub
// drops them.
TEST(StackObjectTest, WaitUntilReleasedWaitsForAnotherThreadsRelease) {
  CTwoInterfaces object;
  object.AddRef();
  EXPECT_FALSE(object.WaitUntilReleased(10ms)) << "still held";

  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    object.Release();
  });
  EXPECT_TRUE(object.WaitUntilReleased(10s));
  releaser.join();
  EXPECT_EQ(object.Refs(), 1u);
}

}  // namespace

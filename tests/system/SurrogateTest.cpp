// lumiproxy's surrogate objects in process: what the wrapping class factory
// answers when COM marshals it (and the log entries of its refusals), and
// FreeSurrogate revoking every class LoadDllServer published and ending the
// message loop of the thread that published them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ComPtr.h"
#include "HostTestFiles.h"
#include "HResultAssertions.h"
#include "Surrogate.h"
#include "SurrogateClassFactory.h"
#include "lumiproxy.h"

namespace {

// Classes that nothing registers: the surrogate publishes whatever it is
// told to host.
constexpr CLSID kHostedA = {0x5D2B7C10, 0x61A4, 0x4E0B, {0x9E, 0x3D, 0x21, 0x7A, 0x40, 0x8F, 0x11, 0xA1}};
constexpr CLSID kHostedB = {0x5D2B7C10, 0x61A4, 0x4E0B, {0x9E, 0x3D, 0x21, 0x7A, 0x40, 0x8F, 0x11, 0xB2}};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class SurrogateTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

// The wrapping factory's IMarshal, standing for `clsid`.
ComPtr<IMarshal> WrappingFactoryMarshal(REFCLSID clsid) {
  ComPtr<ISurrogateClassFactory> factory;
  ComPtr<IMarshal> marshal;
  EXPECT_HR(CSurrogateClassFactory::Create(factory.Receive()), S_OK);
  if (!factory) return marshal;
  EXPECT_HR(factory->SetCLSID(clsid), S_OK);
  EXPECT_HR(factory.As(marshal), S_OK);
  return marshal;
}

// Only MarshalInterface does real work: the client unmarshals with the
// standard marshaler, so the size and unmarshalling calls are refused, each
// with one log entry of the factory's unit.
TEST_F(SurrogateTest, WrappingFactoryRefusesMarshalSizeAndUnmarshallingAndLogsEach) {
  ComPtr<IMarshal> marshal = WrappingFactoryMarshal(kHostedA);
  ASSERT_TRUE(marshal);

  CLSID unmarshaler = kHostedB;
  EXPECT_HR(marshal->GetUnmarshalClass(IID_IClassFactory, nullptr, MSHCTX_LOCAL, nullptr, MSHLFLAGS_NORMAL,
                                       &unmarshaler),
            S_OK);
  EXPECT_TRUE(IsEqualCLSID(unmarshaler, CLSID_StdMarshal));

  size_t logStart = ttxtest::QorLogSize();
  DWORD size = 0xDEADBEEF;
  EXPECT_HR(marshal->GetMarshalSizeMax(IID_IClassFactory, nullptr, MSHCTX_LOCAL, nullptr, MSHLFLAGS_NORMAL, &size),
            E_UNEXPECTED);
  EXPECT_EQ(size, 0xDEADBEEFu) << "no size is made up";
  std::string log = ttxtest::QorLogText(logStart);
  EXPECT_EQ(Occurrences(log, "SurrogateClassFactory.cpp("), 1u) << log;
  EXPECT_NE(log.find(" : error 0x8000FFFF '"), std::string::npos) << log;
  EXPECT_NE(log.find("'('(null)') - E_UNEXPECTED"), std::string::npos) << log;

  logStart = ttxtest::QorLogSize();
  void* unmarshalled = &size;
  EXPECT_HR(marshal->UnmarshalInterface(nullptr, IID_IClassFactory, &unmarshalled), E_UNEXPECTED);
  log = ttxtest::QorLogText(logStart);
  EXPECT_EQ(Occurrences(log, "SurrogateClassFactory.cpp("), 1u) << log;
  EXPECT_NE(log.find("- E_UNEXPECTED"), std::string::npos) << log;

  EXPECT_HR(marshal->DisconnectObject(0), S_OK);
}

// The thread that published the classes waits in its message loop, as the
// program's main thread does; FreeSurrogate, called on another thread as
// COM calls it, revokes both classes and posts the quit message there.
TEST_F(SurrogateTest, FreeSurrogateRevokesEveryClassAndEndsThePublishingThreadsLoop) {
  ComPtr<CSurrogate> surrogate;
  ASSERT_HR(CSurrogate::Create(surrogate.Receive()), S_OK);

  HANDLE published = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(published, nullptr);
  HRESULT loadA = E_FAIL, loadB = E_FAIL;
  bool quitSeen = false;
  struct Publisher {
    CSurrogate* surrogate;
    HANDLE published;
    HRESULT* loadA;
    HRESULT* loadB;
    bool* quitSeen;

    // The thread procedure; WINAPI matters on 32-bit builds.
    static DWORD WINAPI Publish(void* context) {
      Publisher& p = *static_cast<Publisher*>(context);
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue the quit message goes to
      *p.loadA = p.surrogate->LoadDllServer(kHostedA);
      *p.loadB = p.surrogate->LoadDllServer(kHostedB);
      SetEvent(p.published);
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      *p.quitSeen = msg.message == WM_QUIT;
      CoUninitialize();
      return 0;
    }
  } publisher{surrogate.Get(), published, &loadA, &loadB, &quitSeen};
  HANDLE thread = CreateThread(nullptr, 0, Publisher::Publish, &publisher, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(published, 30000), WAIT_OBJECT_0);
  EXPECT_HR(loadA, S_OK);
  EXPECT_HR(loadB, S_OK);

  // Published for local servers: this apartment finds the wrapping factories.
  for (const CLSID& clsid : {kHostedA, kHostedB}) {
    ComPtr<ISurrogateClassFactory> wrapper;
    EXPECT_HR(CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_ISurrogateClassFactory,
                               reinterpret_cast<void**>(wrapper.Receive())),
              S_OK);
  }

  EXPECT_HR(surrogate->FreeSurrogate(), S_OK);
  const DWORD ended = WaitForSingleObject(thread, 30000);
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "the publishing thread's loop did not end";
  if (ended == WAIT_OBJECT_0) {
    EXPECT_TRUE(quitSeen);
  }
  for (const CLSID& clsid : {kHostedA, kHostedB}) {
    ComPtr<IUnknown> revoked;
    EXPECT_NE(CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                               reinterpret_cast<void**>(revoked.Receive())),
              S_OK);
    EXPECT_FALSE(revoked);
  }
  if (ended != WAIT_OBJECT_0) {
    PostThreadMessageW(GetThreadId(thread), WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 30000);
  }
  CloseHandle(thread);
  CloseHandle(published);
  EXPECT_EQ(surrogate.Detach()->Release(), 0u);
}

}  // namespace

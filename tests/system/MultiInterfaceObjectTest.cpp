// The shared IUnknown of objects with several interfaces: each listed
// interface answered with a reference, one IUnknown identity, refusals that
// clear the out pointer, a count that holds under concurrent use and a
// destruction that happens exactly once.  Also the reference count's
// no-revival rule and the create functions' last step.
#include <windows.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "HResultAssertions.h"
#include "MultiInterfaceObject.h"
#include "NewObject.h"
#include "ReferenceCount.h"

namespace {

void* const kPoison = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

// Three unrelated interfaces; IPersist, listed first, is the identity.
// Every method but IUnknown's is a stub: only the plumbing is under test.
class CProbe final : public CMultiInterfaceObject<IPersist, ISequentialStream, IClassFactory> {
 public:
  explicit CProbe(int& destroyed) : m_destroyed(destroyed) {}

  STDMETHODIMP GetClassID(CLSID*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, void**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP LockServer(BOOL) noexcept override { return E_NOTIMPL; }

  IUnknown* Identity() { return static_cast<IPersist*>(this); }

 private:
  ~CProbe() override { ++m_destroyed; }
  int& m_destroyed;
};

// The probe's current count, read as AddRef's answer less the reference it
// takes.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

struct InterfaceCase {
  const char* name;
  const IID* iid;
  void* (*expected)(CProbe* probe);
};

const InterfaceCase kListed[] = {
    {"IPersist", &IID_IPersist, [](CProbe* p) -> void* { return static_cast<IPersist*>(p); }},
    {"ISequentialStream", &IID_ISequentialStream, [](CProbe* p) -> void* { return static_cast<ISequentialStream*>(p); }},
    {"IClassFactory", &IID_IClassFactory, [](CProbe* p) -> void* { return static_cast<IClassFactory*>(p); }},
};

class MultiInterfaceObjectListed : public testing::TestWithParam<InterfaceCase> {};

TEST_P(MultiInterfaceObjectListed, AnswersWithAReferenceAndTheOneIdentity) {
  const InterfaceCase& c = GetParam();
  int destroyed = 0;
  CProbe* probe = new CProbe(destroyed);

  void* found = kPoison;
  ASSERT_HR(probe->Identity()->QueryInterface(*c.iid, &found), S_OK);
  EXPECT_EQ(found, c.expected(probe));
  EXPECT_EQ(CountOf(probe->Identity()), 2u) << "QueryInterface adds one reference";

  // Asked through the interface just found, IUnknown is the first listed.
  auto* through = static_cast<IUnknown*>(found);
  void* unknown = kPoison;
  ASSERT_HR(through->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, probe->Identity());
  EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);

  EXPECT_EQ(through->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(probe->Identity()->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, MultiInterfaceObjectListed, testing::ValuesIn(kListed),
                         [](const testing::TestParamInfo<InterfaceCase>& param) {
                           return std::string(param.param.name);
                         });

struct RefusedCase {
  const char* name;
  const IID* iid;
};

// IPersistFile derives from the listed IPersist and is still refused: only
// listed interfaces are offered.
const RefusedCase kRefused[] = {
    {"IDispatch", &IID_IDispatch},
    {"IPersistFile", &IID_IPersistFile},
    {"IStream", &IID_IStream},
    {"IMarshal", &IID_IMarshal},
};

class MultiInterfaceObjectRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(MultiInterfaceObjectRefused, ClearsTheOutPointerAndKeepsTheCount) {
  int destroyed = 0;
  CProbe* probe = new CProbe(destroyed);

  void* found = kPoison;
  EXPECT_HR(probe->Identity()->QueryInterface(*GetParam().iid, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(CountOf(probe->Identity()), 1u);

  EXPECT_EQ(probe->Identity()->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, MultiInterfaceObjectRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(MultiInterfaceObject, RefusesANullOutPointer) {
  int destroyed = 0;
  CProbe* probe = new CProbe(destroyed);
  EXPECT_HR(probe->Identity()->QueryInterface(IID_IPersist, nullptr), E_POINTER);
  EXPECT_EQ(CountOf(probe->Identity()), 1u);
  EXPECT_EQ(probe->Identity()->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

// Threads that take and drop references through every interface at once
// leave the count where it was; a count that lost an update would end the
// object early (destroyed while in use) or never.
TEST(MultiInterfaceObject, CountsExactlyUnderConcurrentUse) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  int destroyed = 0;
  CProbe* probe = new CProbe(destroyed);

  std::atomic<int> refusals{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([probe, &refusals] {
      for (int round = 0; round < kRounds; ++round) {
        void* stream = nullptr;
        if (FAILED(probe->Identity()->QueryInterface(IID_ISequentialStream, &stream))) {
          ++refusals;
          return;
        }
        static_cast<IUnknown*>(stream)->AddRef();
        static_cast<IUnknown*>(stream)->Release();
        static_cast<IUnknown*>(stream)->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(refusals.load(), 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(CountOf(probe->Identity()), 1u);
  EXPECT_EQ(probe->Identity()->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCount, StartsAtOneAndCountsBothWays) {
  ttx::com::CReferenceCount count;
  EXPECT_EQ(count.Increment(), 2u);
  EXPECT_EQ(count.Decrement(), 1u);
  EXPECT_TRUE(count.IncrementIfAlive());
  EXPECT_EQ(count.Decrement(), 1u);
  EXPECT_EQ(count.Decrement(), 0u);
}

TEST(ReferenceCount, AZeroCountIsNeverRevived) {
  ttx::com::CReferenceCount count;
  ASSERT_EQ(count.Decrement(), 0u);
  EXPECT_FALSE(count.IncrementIfAlive());
  EXPECT_FALSE(count.IncrementIfAlive());
  EXPECT_EQ(count.Increment(), 1u) << "the count stayed at zero";
}

TEST(QueryNewObject, HandsOutTheInterfaceWithTheOnlyReference) {
  int destroyed = 0;
  void* found = kPoison;
  ASSERT_HR(ttx::com::QueryNewObject(new CProbe(destroyed), IID_IClassFactory, &found), S_OK);
  auto* factory = static_cast<IClassFactory*>(found);
  EXPECT_EQ(CountOf(factory), 1u);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(QueryNewObject, AnObjectWithoutTheInterfaceIsGoneAgain) {
  int destroyed = 0;
  void* found = kPoison;
  EXPECT_HR(ttx::com::QueryNewObject(new CProbe(destroyed), IID_IDispatch, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST(QueryNewObject, NoObjectIsOutOfMemory) {
  void* found = kPoison;
  EXPECT_HR(ttx::com::QueryNewObject(static_cast<CProbe*>(nullptr), IID_IPersist, &found), E_OUTOFMEMORY);
  EXPECT_EQ(found, nullptr);
}

}  // namespace

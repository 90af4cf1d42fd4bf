// The stand-alone tuner: one station named "EXTERNAL", fixed answers, and a
// plain reference-counted identity.
#include <windows.h>

#include <gtest/gtest.h>

#include "ComPtr.h"
#include "ExternalTuner.h"
#include "HResultAssertions.h"
#include "SourceTestSupport.h"
#include "lumivbi.h"

namespace {

// Each out value starts at -7, so a check for 0 or 1 proves the call wrote it.
TEST(ExternalTuner, GivesItsFixedAnswers) {
  ComPtr<ITvTuner> tuner;
  ASSERT_HR(CExternalTuner::Create(tuner.Receive()), S_OK);

  short station = -7;
  EXPECT_HR(tuner->GetStation(&station), S_OK);
  EXPECT_EQ(station, 0);
  EXPECT_HR(tuner->SetStation(4), S_OK);
  EXPECT_HR(tuner->GetStation(&station), S_OK);
  EXPECT_EQ(station, 0) << "SetStation changes nothing";
  short count = -7;
  EXPECT_HR(tuner->GetNumStations(&count), S_OK);
  EXPECT_EQ(count, 1);
  LONG value = -7;
  EXPECT_HR(tuner->GetStationValue(0, &value), S_OK);
  EXPECT_EQ(value, 1);

  // A preset cookie shows Advise leaves its out parameter untouched.
  DWORD cookie = 0xDEADBEEF;
  EXPECT_HR(tuner->Advise(nullptr, &cookie), S_OK);
  EXPECT_EQ(cookie, 0xDEADBEEFu) << "the cookie is not written";
  EXPECT_HR(tuner->Unadvise(cookie), S_OK);

  // Null out pointers give E_POINTER rather than a crash.
  EXPECT_HR(tuner->GetStation(nullptr), E_POINTER);
  EXPECT_HR(tuner->GetStationName(0, nullptr), E_POINTER);
}

TEST(ExternalTuner, NamesEveryStationExternalInANewString) {
  ComPtr<ITvTuner> tuner;
  ASSERT_HR(CExternalTuner::Create(tuner.Receive()), S_OK);
  // In range, out of range and negative station numbers all get the same name.
  for (short station : {0, 5, -1}) {
    SCOPED_TRACE(testing::Message() << "station " << station);
    BSTR first = nullptr;
    BSTR second = nullptr;
    ASSERT_HR(tuner->GetStationName(station, &first), S_OK);
    ASSERT_HR(tuner->GetStationName(station, &second), S_OK);
    EXPECT_STREQ(first, L"EXTERNAL");
    EXPECT_EQ(SysStringLen(first), 8u);
    // Distinct pointers from two calls; the caller owns and frees each.
    EXPECT_NE(first, second) << "each call allocates its own string";
    SysFreeString(first);
    SysFreeString(second);
  }
}

// Raw pointers so the reference counts returned by AddRef and Release can be checked.
TEST(ExternalTuner, AnswersForITvTunerOnlyAndIsFreedAtTheLastRelease) {
  ITvTuner* tuner = nullptr;
  ASSERT_HR(CExternalTuner::Create(&tuner), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_HR(tuner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(tuner));
  // The QueryInterface reference is returned, leaving only Create's.
  EXPECT_EQ(unknown->Release(), 1u);
  // A nonzero preset shows a failed QueryInterface clears the out pointer.
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_HR(tuner->QueryInterface(IID_IWorldStandardTeletext, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(tuner->AddRef(), 2u);
  EXPECT_EQ(tuner->Release(), 1u);
  // The last Release returns 0.
  EXPECT_EQ(tuner->Release(), 0u);
}

}  // namespace

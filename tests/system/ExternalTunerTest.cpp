// The stand-alone tuner: one station named "EXTERNAL", fixed answers, and a
// plain reference-counted identity.
#include <windows.h>

#include <gtest/gtest.h>

#include "ComPtr.h"
#include "ExternalTuner.h"
#include "SourceTestSupport.h"
#include "lumivbi.h"

namespace {

using ttxtest::HrText;

TEST(ExternalTuner, GivesItsFixedAnswers) {
  ComPtr<ITvTuner> tuner;
  ASSERT_EQ(CExternalTuner::Create(tuner.Receive()), S_OK);

  short station = -7;
  EXPECT_EQ(HrText(tuner->GetStation(&station)), HrText(S_OK));
  EXPECT_EQ(station, 0);
  EXPECT_EQ(HrText(tuner->SetStation(4)), HrText(S_OK));
  EXPECT_EQ(tuner->GetStation(&station), S_OK);
  EXPECT_EQ(station, 0) << "SetStation changes nothing";
  short count = -7;
  EXPECT_EQ(HrText(tuner->GetNumStations(&count)), HrText(S_OK));
  EXPECT_EQ(count, 1);
  LONG value = -7;
  EXPECT_EQ(HrText(tuner->GetStationValue(0, &value)), HrText(S_OK));
  EXPECT_EQ(value, 1);

  DWORD cookie = 0xDEADBEEF;
  EXPECT_EQ(HrText(tuner->Advise(nullptr, &cookie)), HrText(S_OK));
  EXPECT_EQ(cookie, 0xDEADBEEFu) << "the cookie is not written";
  EXPECT_EQ(HrText(tuner->Unadvise(cookie)), HrText(S_OK));

  EXPECT_EQ(HrText(tuner->GetStation(nullptr)), HrText(E_POINTER));
  EXPECT_EQ(HrText(tuner->GetStationName(0, nullptr)), HrText(E_POINTER));
}

TEST(ExternalTuner, NamesEveryStationExternalInANewString) {
  ComPtr<ITvTuner> tuner;
  ASSERT_EQ(CExternalTuner::Create(tuner.Receive()), S_OK);
  for (short station : {0, 5, -1}) {
    SCOPED_TRACE(testing::Message() << "station " << station);
    BSTR first = nullptr;
    BSTR second = nullptr;
    ASSERT_EQ(HrText(tuner->GetStationName(station, &first)), HrText(S_OK));
    ASSERT_EQ(HrText(tuner->GetStationName(station, &second)), HrText(S_OK));
    EXPECT_STREQ(first, L"EXTERNAL");
    EXPECT_EQ(SysStringLen(first), 8u);
    EXPECT_NE(first, second) << "each call allocates its own string";
    SysFreeString(first);
    SysFreeString(second);
  }
}

TEST(ExternalTuner, AnswersForITvTunerOnlyAndIsFreedAtTheLastRelease) {
  ITvTuner* tuner = nullptr;
  ASSERT_EQ(CExternalTuner::Create(&tuner), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(tuner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(tuner));
  EXPECT_EQ(unknown->Release(), 1u);
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(HrText(tuner->QueryInterface(IID_IWorldStandardTeletext, &other)), HrText(E_NOINTERFACE));
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(tuner->AddRef(), 2u);
  EXPECT_EQ(tuner->Release(), 1u);
  EXPECT_EQ(tuner->Release(), 0u);
}

}  // namespace

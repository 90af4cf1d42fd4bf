// HRESULT checks for the Windows tests: a failure names the call and shows
// both codes in hex, which EXPECT_EQ on two longs would print in decimal.
//
//   ASSERT_HR(server->GetStation(&station), S_OK);
//   -> server->GetStation(&station) returned 0x80004005, expected S_OK (0x00000000)
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ttxtest {

// "0x8000FFFF".
inline std::string HrText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

inline testing::AssertionResult HResultIs(const char* actualExpression, const char* expectedExpression,
                                          HRESULT actual, HRESULT expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actualExpression << " returned " << HrText(actual) << ", expected "
                                     << expectedExpression << " (" << HrText(expected) << ")";
}

}  // namespace ttxtest

#define EXPECT_HR(actual, expected) EXPECT_PRED_FORMAT2(::ttxtest::HResultIs, actual, expected)
#define ASSERT_HR(actual, expected) ASSERT_PRED_FORMAT2(::ttxtest::HResultIs, actual, expected)

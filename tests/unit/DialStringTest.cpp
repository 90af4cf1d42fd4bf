// The destination of a telephone call: numbers in international form pass
// unchanged, others get "+", the country code and a space; nothing is ever
// longer than the call's buffers allow.
#include <gtest/gtest.h>

#include <string>

#include "DialString.h"

namespace ttxtest {
namespace {

// One destination to check: the number dialled, the country code to add when the number is not
// international, and the exact string expected back; `name` becomes the test's name.
struct DialCase {
  const char* name;
  std::string number;
  std::string countryCode;
  std::string expected;
};

class DialStringTest : public testing::TestWithParam<DialCase> {};

TEST_P(DialStringTest, IsTheNumberInInternationalForm) {
  const DialCase& c = GetParam();
  EXPECT_EQ(ttx::DialString(c.number, c.countryCode), c.expected);
}

// The longest destination that fits once the terminator is reserved, all sevens so a cut is easy
// to see: the long cases add one character to it, or a "+44 " prefix that pushes four sevens off
// its end.
const std::string kLongest(ttx::kDialStringSize - 1, '7');

// Only a "+" as the very first character marks a number as international, and an empty country
// code still yields "+" and the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialStringTest,
    testing::Values(
        DialCase{"International", "+44 171 580 4468", "49", "+44 171 580 4468"},
        DialCase{"InternationalWithoutSpace", "+441715804468", "1", "+441715804468"},
        DialCase{"National", "0171-580 4468", "44", "+44 0171-580 4468"},
        DialCase{"NationalWithLongCountryCode", "123456", "1246", "+1246 123456"},
        DialCase{"WithoutCountryCode", "123456", "", "+ 123456"},
        DialCase{"PlusLaterIsNotInternational", "0171+580", "44", "+44 0171+580"},
        DialCase{"EmptyNumber", "", "44", "+44 "},
        DialCase{"LongestInternationalKept", "+" + kLongest.substr(1), "44", "+" + kLongest.substr(1)},
        DialCase{"LongerInternationalCut", "+" + kLongest, "44", "+" + kLongest.substr(1)},
        DialCase{"LongNationalCutAfterRewriting", kLongest, "44", "+44 " + kLongest.substr(4)},
        DialCase{"LongCountryCodeCut", "123456", std::string(300, '9'), "+" + std::string(254, '9')}),
    [](const testing::TestParamInfo<DialCase>& param) { return std::string(param.param.name); });

// Only the length counts: a string within the buffer less its terminator comes back whole, and one
// character more loses its last.
TEST(FitDialBuffer, CutsAtTheBufferLessItsTerminator) {
  EXPECT_EQ(ttx::FitDialBuffer("0171"), "0171");
  EXPECT_EQ(ttx::FitDialBuffer(kLongest), kLongest);
  EXPECT_EQ(ttx::FitDialBuffer(kLongest + "8"), kLongest);
}

}  // namespace
}  // namespace ttxtest

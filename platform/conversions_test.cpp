#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "platform/exceptions.h"
#include "tests/support/case_name.h"

namespace keyseq {
namespace {

// An expected 0 is still a present value: the test asks whether the optional holds something, not
// whether the number is nonzero.
struct NumberCase {
  std::string text;
  std::optional<std::int32_t> value;  // nullopt: not an integer
};

// Used by Google Test for its messages, so that control and non-ASCII bytes do not reach the
// output raw.
void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << testing::CaseName(c.text);
}

// Names a case by its text, in words where the text is not letters and
// digits ("Blank_42", "Dollar_ff"), never by its raw bytes.
std::string NameOf(const ::testing::TestParamInfo<NumberCase>& info) {
  return testing::CaseName(info.param.text);
}

class TryStrToIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TryStrToIntTest, ReadsTheWholeTextOrRefusesIt) {
  const NumberCase& c = GetParam();
  // No case expects 12345, so finding it afterwards proves that a refused text wrote nothing.
  std::int32_t value = 12345;
  bool ok = TryStrToInt(c.text, value);
  if (c.value) {
    ASSERT_TRUE(ok) << "'" << c.text << "'";
    EXPECT_EQ(value, *c.value) << "'" << c.text << "'";
  } else {
    EXPECT_FALSE(ok) << "'" << c.text << "' read as " << value;
    EXPECT_EQ(value, 12345) << "a refused text must leave the value alone";
    // The error the key table load throws for it carries the text as read.
    EXPECT_EQ(ConvertError(c.text).what(),
              "'" + c.text + "' is not a valid integer value");
  }
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Decimal, TryStrToIntTest,
    ::testing::Values(
        NumberCase{"0", 0}, NumberCase{"42", 42}, NumberCase{"+7", 7},
        NumberCase{"-0", 0}, NumberCase{"007", 7}, NumberCase{"-007", -7},
        NumberCase{" 42", 42}, NumberCase{"     -5", -5},
        NumberCase{"2147483647", kMax}, NumberCase{"-2147483648", kMin},
        NumberCase{"+2147483647", kMax},
        NumberCase{"0000000000002147483647", kMax},
        NumberCase{"2147483648", std::nullopt},
        NumberCase{"-2147483649", std::nullopt},
        NumberCase{"99999999999999999999", std::nullopt},
        NumberCase{"42 ", std::nullopt}, NumberCase{"42\t", std::nullopt},
        NumberCase{"\t42", std::nullopt}, NumberCase{"4 2", std::nullopt},
        NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt},
        NumberCase{"+", std::nullopt}, NumberCase{"-", std::nullopt},
        NumberCase{" -", std::nullopt}, NumberCase{"+-5", std::nullopt},
        NumberCase{"-+5", std::nullopt}, NumberCase{"--5", std::nullopt},
        NumberCase{"- 5", std::nullopt}, NumberCase{"5-", std::nullopt},
        NumberCase{"1e3", std::nullopt}, NumberCase{"4.0", std::nullopt},
        NumberCase{"\xef\xbb\xbf"
                   "1",
                   std::nullopt},
        NumberCase{"\xb2", std::nullopt}),
    NameOf);

INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, TryStrToIntTest,
    ::testing::Values(
        NumberCase{"$ff", 255}, NumberCase{"x10", 16}, NumberCase{"X10", 16},
        NumberCase{"0x1f", 31}, NumberCase{"0XaB", 171},
        NumberCase{"0X7fffffff", kMax}, NumberCase{"$FFFFFFFF", -1},
        NumberCase{"$80000000", kMin}, NumberCase{"  $1", 1},
        NumberCase{"$0", 0}, NumberCase{"$00000000000000ff", 255},
        NumberCase{"0x000000000FFFFFFFF", -1},
        NumberCase{"$100000000", std::nullopt}, NumberCase{"$", std::nullopt},
        NumberCase{"0x", std::nullopt}, NumberCase{"x", std::nullopt},
        NumberCase{"-$1", std::nullopt}, NumberCase{"+$1", std::nullopt},
        NumberCase{"-0x1", std::nullopt}, NumberCase{"$-1", std::nullopt},
        NumberCase{"$+1", std::nullopt}, NumberCase{"$ 1", std::nullopt},
        NumberCase{"$1 ", std::nullopt}, NumberCase{"$fg", std::nullopt},
        NumberCase{"0x0x1", std::nullopt}, NumberCase{"00x1", std::nullopt},
        NumberCase{"$$1", std::nullopt}, NumberCase{"h10", std::nullopt},
        NumberCase{"10h", std::nullopt}, NumberCase{"#10", std::nullopt}),
    NameOf);

TEST(DecimalTextTest, WritesThePercentDForm) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},
                                                        {7, "7"},
                                                        {-1, "-1"},
                                                        {255, "255"},
                                                        {kMax, "2147483647"},
                                                        {kMin, "-2147483648"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(DecimalText(value).view(), text);
    EXPECT_EQ(DecimalText(value).size(), std::string(text).size());
  }
}

}  // namespace
}  // namespace keyseq

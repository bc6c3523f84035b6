#include "platform/exceptions.h"

#include <gtest/gtest.h>

namespace keyseq {
namespace {

TEST(ErrorMessageTest, CarriesTheUsersTexts) {
  EXPECT_STREQ(OpenError("KEY.TXT").what(), "Cannot open file KEY.TXT");
  EXPECT_STREQ(CreateError("12.TXT").what(), "Cannot create file 12.TXT");
  EXPECT_STREQ(WriteError().what(), "Stream write error");
  EXPECT_STREQ(ReadError().what(), "Stream read error");
  EXPECT_STREQ(CapacityError().what(), "Text exceeds memo capacity");
  EXPECT_STREQ(ConvertError("42 ").what(),
               "'42 ' is not a valid integer value");
  EXPECT_STREQ(ConvertError("").what(), "'' is not a valid integer value");
}

TEST(WithFullStopTest, AddsAStopAfterCharactersAboveTheFullStop) {
  // Each pair is a message and its shown form. The last byte decides: ',' is 44 and '/' is 47, on
  // either side of '.' at 46.
  const std::pair<std::string, std::string> cases[] = {
      {"Stream write error", "Stream write error."},
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"ends in a stop.", "ends in a stop."},
      {"ends in a comma,", "ends in a comma,"},   // ',' is below '.'
      {"ends in a slash/", "ends in a slash/."},  // '/' is just above
      {"ends in a blank ", "ends in a blank "},
      {"ends in 8-bit \xe9", "ends in 8-bit \xe9."},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    // Streaming the message makes a failure name its row.
    EXPECT_EQ(WithFullStop(message), shown) << message;
  }
}

}  // namespace
}  // namespace keyseq

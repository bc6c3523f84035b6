#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace keyseq {
namespace {

// A UTF-8 locale where the C library decides (POSIX); Windows asks the
// system, whatever the locale.
class ShownTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  void TearDown() override { std::setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};

// What goes to a screen as it is and what is escaped is the same on both
// systems: the euro sign and other letters of the code pages as they are;
// tab, the C1 controls, the backslash and the concealing characters not.
TEST_F(ShownTextTest, TheSameCharactersAreShownOnEverySystem) {
  struct Case {
    wchar_t c;
    bool shown;
  };
  const Case cases[] = {
      {L'a', true},    {L'~', true},    {0x00FC, true},  {0x20AC, true},
      {0x05D0, true},  {0x65E5, true},  {L'\t', false},  {L'\\', false},
      {0x007F, false}, {0x0085, false}, {0x009B, false}, {0x00AD, false},
      {0x200B, false}, {0x200E, false}, {0x202E, false}, {0x2066, false},
      {0xFEFF, false}, {0x034F, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsShownAsItIs(c.c), c.shown) << std::hex << "U+" << int(c.c);
  }
}

}  // namespace
}  // namespace keyseq

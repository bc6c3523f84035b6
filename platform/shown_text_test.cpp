#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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
      {0xFEFF, false}, {0x034F, false}, {0x115F, false}, {0x1160, false},
      {0x3164, false}, {0xFFA0, false}, {0x17B4, false}, {0x17B5, false},
      {0x180B, false}, {0xFE0F, false}, {0x0301, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsShownAsItIs(c.c), c.shown) << std::hex << "U+" << int(c.c);
  }
}

// The code points of `file` (one of Unicode's files in platform/unicode/)
// whose lines give them one of `values` (a property or a general category),
// as a set of all code points.
std::vector<bool> CodePointsOf(const std::string& file,
                               std::initializer_list<std::string_view> values) {
  std::vector<bool> set(0x110000, false);
  std::ifstream in(std::string(KEYSEQ_UNICODE_DATA) + "/" + file);
  EXPECT_TRUE(in) << file;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const std::size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    std::string value;
    std::istringstream(line.substr(semicolon + 1)) >> value;
    bool wanted = false;
    for (std::string_view v : values) wanted = wanted || value == v;
    if (!wanted) continue;
    const std::string range = line.substr(0, semicolon);
    const std::size_t dots = range.find("..");
    const unsigned long first = std::stoul(range, nullptr, 16);
    const unsigned long last =
        dots == std::string::npos
            ? first
            : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (unsigned long c = first; c <= last && c < set.size(); ++c) {
      set[c] = true;
    }
  }
  return set;
}

// The tables are Unicode's own: concealing are the format characters (Cf)
// and the default-ignorable code points, combining marks those of category
// M, and no other code point, as the files of Unicode 15.1 say.
TEST(ShownTextTablesTest, TheTablesAreUnicodesOwn) {
  std::vector<bool> concealing = CodePointsOf("DerivedCoreProperties.txt",
                                              {"Default_Ignorable_Code_Point"});
  const std::vector<bool> format =
      CodePointsOf("extracted/DerivedGeneralCategory.txt", {"Cf"});
  const std::vector<bool> marks =
      CodePointsOf("extracted/DerivedGeneralCategory.txt", {"Mn", "Mc", "Me"});
  int wrong = 0;
  for (char32_t c = 0; c < 0x110000 && wrong < 20; ++c) {
    const bool conceals = concealing[c] || format[c];
    if (IsConcealingCharacter(c) != conceals) {
      ADD_FAILURE() << std::hex << "U+" << unsigned(c)
                    << (conceals ? " is" : " is not") << " concealing";
      ++wrong;
    }
    if (IsCombiningMark(c) != marks[c]) {
      ADD_FAILURE() << std::hex << "U+" << unsigned(c)
                    << (marks[c] ? " is" : " is not") << " a combining mark";
      ++wrong;
    }
  }
  EXPECT_TRUE(concealing[0x115F] && format[0x200B] && marks[0x0301])
      << "the files were not read";
}

}  // namespace
}  // namespace keyseq

#include "generator/key_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/key_texts.h"
#include "tests/support/memory_file_system.h"

namespace keyseq {
namespace {

using testing::IdentityKeyText;

// `text` with line `index` (0-based, separated by LF) replaced by `line`.
std::string WithLine(std::string text, std::size_t index,
                     const std::string& line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  std::size_t end = text.find('\n', start);
  return text.replace(start, end - start, line);
}

class KeyTableTest : public ::testing::Test {
 protected:
  void Load(const std::string& content) {
    disk_.files["KEY.TXT"] = content;
    LoadKeyTable(lines_, table_);
  }
  MemoryFileSystem disk_;
  LineBuffer lines_{disk_};
  KeyTableEntries table_{};
};

TEST_F(KeyTableTest, LoadsTheSameTableWhateverTheLineBreaks) {
  for (const char* line_break : {"\r\n", "\n", "\r"}) {
    // No identity entry is -1, so one left over from the previous pass would be noticed.
    table_.fill(-1);
    Load(IdentityKeyText(line_break));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table_[i], i) << i;
  }
  std::string no_final_break = IdentityKeyText("\n");
  no_final_break.pop_back();
  table_.fill(-1);
  Load(no_final_break);
  EXPECT_EQ(table_[255], 255);
}

TEST_F(KeyTableTest, IgnoresLinesFrom256On) {
  Load(IdentityKeyText("\n") +
       std::string("words, not numbers\n\t\r\n$\n", 25));
  EXPECT_EQ(table_[255], 255);
}

TEST_F(KeyTableTest, KeepsTheFileLinesAfterALoad) {
  Load(IdentityKeyText("\n"));
  EXPECT_EQ(lines_.Line(17), "17");
}

TEST_F(KeyTableTest, ReadsEveryNumberForm) {
  std::string text = IdentityKeyText("\n");
  text = WithLine(text, 0, " 42");
  text = WithLine(text, 1, "+7");
  text = WithLine(text, 2, "$FFFFFFFF");
  text = WithLine(text, 3, "-2147483648");
  text = WithLine(text, 4, "0X7fffffff");
  Load(text);
  EXPECT_EQ(table_[0], 42);
  EXPECT_EQ(table_[1], 7);
  EXPECT_EQ(table_[2], -1);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(table_[3], -2147483647 - 1);
  EXPECT_EQ(table_[4], 2147483647);
}

// One key text that must fail, with the error it must give; what names the case in the test
// output.
struct BadKeyCase {
  const char* what;
  std::string content;
  std::size_t line_number;  // 1-based, as KeyLineError reports it
  std::string message;
};

// Google Test finds this by argument lookup and prints the short name instead of the whole
// content.
void PrintTo(const BadKeyCase& c, std::ostream* out) { *out << c.what; }

class BadKeyTest : public KeyTableTest,
                   public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(BadKeyTest, FailsOnTheFirstBadLineAndKeepsTheLaterEntries) {
  const BadKeyCase& c = GetParam();
  // The identity lines hold no negative number, so -7 marks an entry as not converted.
  table_.fill(-7);
  try {
    Load(c.content);
    FAIL() << "loaded";
  } catch (const KeyLineError& e) {
    EXPECT_EQ(e.what(), c.message);
    EXPECT_EQ(e.line_number(), c.line_number);
  }
  // Entries before the bad line hold their new values, later ones the old.
  for (std::size_t i = 0; i + 1 < c.line_number; ++i) {
    ASSERT_EQ(table_[i], static_cast<int>(i)) << i;
  }
  for (std::size_t i = c.line_number - 1; i < 256; ++i) {
    ASSERT_EQ(table_[i], -7) << i;
  }
}

// The last "255" is the final line itself. Cutting there leaves the break after 254, which adds no
// line, so exactly 255 lines remain.
std::string Without255() {
  std::string text = IdentityKeyText("\r\n");
  return text.substr(0, text.rfind("255"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeyTest,
    ::testing::Values(
        BadKeyCase{"empty", "", 1, "'' is not a valid integer value"},
        BadKeyCase{"255 lines", Without255(), 256,
                   "'' is not a valid integer value"},
        BadKeyCase{"trailing blank", WithLine(IdentityKeyText("\n"), 17, "42 "),
                   18, "'42 ' is not a valid integer value"},
        BadKeyCase{"tab", WithLine(IdentityKeyText("\n"), 5, "\t5"), 6,
                   "'\t5' is not a valid integer value"},
        BadKeyCase{"sign before prefix",
                   WithLine(IdentityKeyText("\n"), 0, "-$1"), 1,
                   "'-$1' is not a valid integer value"},
        BadKeyCase{"one beyond",
                   WithLine(IdentityKeyText("\n"), 9, "2147483648"), 10,
                   "'2147483648' is not a valid integer value"},
        BadKeyCase{"blank line", WithLine(IdentityKeyText("\n"), 200, "  "),
                   201, "'  ' is not a valid integer value"},
        BadKeyCase{"first of two bad",
                   WithLine(WithLine(IdentityKeyText("\n"), 3, "x"), 4, "y"), 4,
                   "'x' is not a valid integer value"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(KeyTableTest, NulEndsTheContentInsideALine) {
  // "100" cut to "10" by the NUL still converts; line 101 is missing.
  std::string text = IdentityKeyText("\n");
  // The match starts at the break before 100, so + 3 lands between its two zeros.
  text.insert(text.find("\n100\n") + 3, 1, '\0');
  try {
    Load(text);
    FAIL() << "loaded";
  } catch (const KeyLineError& e) {
    EXPECT_EQ(table_[100], 10);
    EXPECT_EQ(e.line_number(), 102u);
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

// A file that is absent and one that exists but is locked must both give OpenError.
TEST_F(KeyTableTest, FailsWhenTheFileCannotBeOpened) {
  EXPECT_THROW(LoadKeyTable(lines_, table_), OpenError);
  disk_.files["KEY.TXT"] = IdentityKeyText("\n");
  disk_.locked.insert("KEY.TXT");
  try {
    LoadKeyTable(lines_, table_);
    FAIL() << "loaded";
  } catch (const OpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file KEY.TXT");
  }
}

TEST(KeyTableCapacityTest, RefusesAFileAboveTheCapacity) {
  MemoryFileSystem disk;
  disk.files["KEY.TXT"] =
      IdentityKeyText("\n") + std::string(kMemoCapacity, 'x');
  LineBuffer lines(disk);
  KeyTableEntries table{};
  try {
    LoadKeyTable(lines, table);
    FAIL() << "loaded";
  } catch (const CapacityError& e) {
    EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
  }
  EXPECT_EQ(table[0], 0);
}

}  // namespace
}  // namespace keyseq

/*
 * Exercises a line buffer of 64 bytes capacity against files kept in memory. A test stores text in
 * `disk_.files`, loads it or appends lines, then checks the lines read back or the text that
 * SaveToFile put into the same map. The parameterised cases settle where lines begin and end; the
 * single tests cover what the buffer carries from call to call, such as its reading position and
 * the loaded bytes.
 */
#include "platform/line_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/case_name.h"
#include "tests/support/memory_file_system.h"

namespace keyseq {
namespace {

// Goes through both Count and Line, so a disagreement between the two shows as a missing or an
// extra empty line.
std::vector<std::string> AllLines(const LineBuffer& lines) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    all.emplace_back(lines.Line(i));
  }
  return all;
}

class LineBufferTest : public ::testing::Test {
 protected:
  // Loads `content` as the file "F" into a fresh buffer.
  LineBuffer& Load(const std::string& content) {
    disk_.files["F"] = content;
    buffer_.LoadFromFile("F");
    return buffer_;
  }
  // Declared before `buffer_`, which keeps a pointer to it and so must be built after it and
  // destroyed before it.
  MemoryFileSystem disk_;
  LineBuffer buffer_{disk_, 64};
};

struct BreakCase {
  std::string content;
  std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* out) {
  *out << testing::CaseName(c.content);
}

class LineBreakTest : public LineBufferTest,
                      public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreakTest, SplitsTheTextAtEachKindOfBreak) {
  const BreakCase& c = GetParam();
  LineBuffer& lines = Load(c.content);
  EXPECT_EQ(AllLines(lines), c.lines);
  // Beyond the last line every index reads as empty text.
  EXPECT_EQ(lines.Line(c.lines.size()), "");
  // Line stops walking at the end of the text, so a far index costs no more than the next one.
  EXPECT_EQ(lines.Line(c.lines.size() + 1000), "");
}

// Texts with a NUL carry an explicit length, as a plain literal would end there. In the last case
// the NUL at offset 5 leaves "1\r\n2\r", so the CR ends line "2" alone and the LF behind the NUL
// is never seen.
INSTANTIATE_TEST_SUITE_P(
    Breaks, LineBreakTest,
    ::testing::Values(
        BreakCase{"", {}}, BreakCase{"a", {"a"}},
        BreakCase{"a\r\nb\r\n", {"a", "b"}}, BreakCase{"a\nb\n", {"a", "b"}},
        BreakCase{"a\rb\r", {"a", "b"}}, BreakCase{"a\r\nb", {"a", "b"}},
        BreakCase{"a\n\rb", {"a", "", "b"}},    // LF CR is two breaks
        BreakCase{"a\r\r\nb", {"a", "", "b"}},  // lone CR, then CR LF
        BreakCase{"\n", {""}}, BreakCase{"\r\n\r\n", {"", ""}},
        BreakCase{" 1 \t\r\n", {" 1 \t"}},                    // blanks are kept
        BreakCase{std::string("a\nb\0c\nd", 7), {"a", "b"}},  // NUL ends it
        BreakCase{std::string("\0abc", 4), {}},
        BreakCase{std::string("1\r\n2\r\0\n3", 8), {"1", "2"}}),
    [](const auto& info) { return testing::CaseName(info.param.content); });

TEST_F(LineBufferTest, ReadsLinesInAnyOrder) {
  LineBuffer& lines = Load("zero\rone\ntwo\r\nthree");
  EXPECT_EQ(lines.Line(3), "three");
  EXPECT_EQ(lines.Line(1), "one");
  EXPECT_EQ(lines.Line(9), "");
  EXPECT_EQ(lines.Line(0), "zero");
  EXPECT_EQ(lines.Line(2), "two");
}

// The bytes loaded stay in view, those a NUL cut off from the text too,
// until the buffer changes.
TEST_F(LineBufferTest, KeepsTheLoadedBytesInViewUntilItChanges) {
  const std::string utf16("1\0\r\0\n\0", 6);
  LineBuffer& lines = Load(utf16);
  EXPECT_EQ(lines.Line(0), "1");
  EXPECT_EQ(lines.LoadedBytes(), utf16);
  // The text is just "1", so the append writes CR LF, "2" and CR LF over the bytes from the NUL
  // on.
  lines.Append("2");
  EXPECT_EQ(lines.LoadedBytes(), "");
  Load("3\r\n");
  lines.Clear();
  EXPECT_EQ(lines.LoadedBytes(), "");
}

TEST_F(LineBufferTest, RefusesATextAboveItsCapacity) {
  // The capacity counts the file's bytes, a NUL and what follows included.
  Load(std::string(64, '1'));
  EXPECT_EQ(buffer_.Line(0), std::string(64, '1'));
  // One byte over: LoadFromFile asks for at most 65 bytes and refuses when it gets them all.
  disk_.files["F"] = std::string(65, '1');
  EXPECT_THROW(buffer_.LoadFromFile("F"), CapacityError);
  EXPECT_EQ(buffer_.Count(), 0u);
  // The text before the NUL is 2 bytes, yet the file's 65 count.
  disk_.files["F"] = std::string("1\n") + std::string(63, '\0');
  EXPECT_THROW(buffer_.LoadFromFile("F"), CapacityError);
}

TEST_F(LineBufferTest, AMissingFileLeavesTheBufferEmpty) {
  Load("old\n");
  EXPECT_THROW(buffer_.LoadFromFile("missing"), OpenError);
  EXPECT_EQ(buffer_.Count(), 0u);
}

TEST_F(LineBufferTest, SavesEveryLineWithCrLf) {
  // The first append finds no room and takes the slow path, which makes 4096 bytes of it; the next
  // two are copied in place.
  buffer_.Append("1");
  buffer_.Append("");
  buffer_.Append("-2147483648");
  buffer_.SaveToFile("out");
  EXPECT_EQ(disk_.files["out"], "1\r\n\r\n-2147483648\r\n");
  EXPECT_EQ(AllLines(buffer_),
            (std::vector<std::string>{"1", "", "-2147483648"}));

  buffer_.Clear();
  buffer_.SaveToFile("empty");
  EXPECT_EQ(disk_.files["empty"], "");
}

TEST_F(LineBufferTest, SavesALoadedTextInCrLfForm) {
  // The lines are "a", "b", "c", two empty ones and "d". As "d" has no break, the append puts CR
  // LF before "e", and saving rewrites the text line by line.
  Load("a\nb\rc\r\n\n\rd");
  buffer_.Append("e");
  buffer_.SaveToFile("out");
  EXPECT_EQ(disk_.files["out"], "a\r\nb\r\nc\r\n\r\n\r\nd\r\ne\r\n");
}

TEST_F(LineBufferTest, AppendsAfterALoadedTextThatEndsWithALoneCr) {
  // The lone CR already ends the line. A CR LF added after it would read as an empty line between
  // "a" and "b".
  Load("a\r");
  buffer_.Append("b");
  EXPECT_EQ(AllLines(buffer_), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LineBufferTest, ClearForgetsTheReadingPosition) {
  Load("a\nb\nc\n");
  // Leaves the cursor at offset 4, beyond the 3 bytes that "x" and its CR LF take up later, so
  // Clear has to reset it.
  EXPECT_EQ(buffer_.Line(2), "c");
  buffer_.Clear();
  buffer_.Append("x");
  EXPECT_EQ(buffer_.Line(0), "x");
  EXPECT_EQ(buffer_.Line(2), "");
}

}  // namespace
}  // namespace keyseq

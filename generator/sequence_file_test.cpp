#include "generator/sequence_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_file_system.h"

namespace keyseq {
namespace {

TEST(SequenceFileTest, NamesFilesByTheirDecimalNumber) {
  EXPECT_EQ(SequenceFileName(0), "0.TXT");
  EXPECT_EQ(SequenceFileName(40), "40.TXT");
  EXPECT_EQ(SequenceFileName(32767), "32767.TXT");
}

TEST(SequenceFileTest, DerivesStartAndStrideFromTheNumber) {
  struct Case { int n, start, step; };
  const Case cases[] = {{0, 0, 1},     {15, 15, 1},   {16, 0, 1},  {255, 15, 1},
                        {256, 0, 3},   {273, 1, 3},   {496, 0, 3}, {511, 15, 3},
                        {512, 0, 5},   {32512, 0, 255}, {32767, 15, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(StartIndexOf(c.n), c.start) << c.n;
    EXPECT_EQ(StepOf(c.n), c.step) << c.n;
  }
}

TEST(SequenceFileTest, WritesEachLineWithCrLfAndNothingElse) {
  MemoryFileSystem disk;
  LineBuffer lines(disk);
  for (int i = 0; i < 256; ++i) lines.Append("0");
  SaveSequenceFile(7, lines);
  std::string zeros;
  for (int i = 0; i < 256; ++i) zeros += "0\r\n";
  EXPECT_EQ(disk.files["7.TXT"], zeros);
  EXPECT_EQ(disk.files["7.TXT"].size(), 768u);

  lines.Clear();
  lines.Append("-2147483648");
  SaveSequenceFile(8, lines);
  EXPECT_EQ(disk.files["8.TXT"], "-2147483648\r\n");
}

}  // namespace
}  // namespace keyseq

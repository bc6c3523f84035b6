/*
 * Checks file names at both ends of the range and the exact bytes a save leaves on an in-memory
 * disk.
 */
#include "generator/sequence_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_file_system.h"

namespace keyseq {
namespace {

TEST(SequenceFileTest, NamesFilesByTheirDecimalNumber) {
  EXPECT_EQ(SequenceFileName(0), "0.TXT");
  EXPECT_EQ(SequenceFileName(40), "40.TXT");
  EXPECT_EQ(SequenceFileName(32767), "32767.TXT");
}

TEST(SequenceFileTest, WritesEachLineWithCrLfAndNothingElse) {
  MemoryFileSystem disk;
  LineBuffer lines(disk);
  for (int i = 0; i < 256; ++i) lines.Append("0");
  SaveSequenceFile(7, lines);
  std::string zeros;
  for (int i = 0; i < 256; ++i) zeros += "0\r\n";
  EXPECT_EQ(disk.files["7.TXT"], zeros);
  // Each line takes three bytes, "0" and CR LF, and 256 * 3 = 768.
  EXPECT_EQ(disk.files["7.TXT"].size(), 768u);

  // Without this the 256 zeros would be saved again in 8.TXT.
  lines.Clear();
  lines.Append("-2147483648");
  SaveSequenceFile(8, lines);
  EXPECT_EQ(disk.files["8.TXT"], "-2147483648\r\n");
}

}  // namespace
}  // namespace keyseq

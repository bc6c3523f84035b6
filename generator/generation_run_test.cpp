/*
 * Checks the ordering rule and whole generation runs, first on an in-memory disk and then on real
 * files in a scratch folder. The fake host counts servicings and records the files begun, and its
 * on_servicing hook lets a test inspect the line buffer or set StopRequested_ in the middle of a
 * file. As each file takes 256 servicings, the count tells which line of which file is next.
 */
#include "generator/generation_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "generator/sequence_file.h"
#include "platform/exceptions.h"
#include "tests/support/file_checks.h"
#include "tests/support/key_texts.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/run_host_fake.h"
#include "tests/support/scratch_dir.h"

namespace keyseq {
namespace {

using testing::ExpectedSequenceFile;
using testing::FakeRunHost;

// A key table whose entry i is `scale * i - offset`: distinct values, so
// every position in a file can be told apart, negatives included.
std::string DistinctKeyText(int scale, int offset) {
  return testing::KeyText([=](int i) { return scale * i - offset; });
}

TEST(OrderingRuleTest, DerivesStartAndStrideFromTheNumber) {
  struct Case {
    int n, start, step;
  };
  // For 273, 273 & 15 is 1 and 273 / 256 is 1, so the start is 1 and the stride 2 * 1 + 1 = 3. For
  // 32767 the quotient is 127, which gives the largest stride, 255.
  const Case cases[] = {{0, 0, 1},       {15, 15, 1},     {16, 0, 1},
                        {255, 15, 1},    {256, 0, 3},     {273, 1, 3},
                        {496, 0, 3},     {511, 15, 3},    {512, 0, 5},
                        {32512, 0, 255}, {32767, 15, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(StartIndexOf(c.n), c.start) << c.n;
    EXPECT_EQ(StepOf(c.n), c.step) << c.n;
  }
}

class GenerationRunTest : public ::testing::Test {
 protected:
  void Run() { GenerationRun(host_, KeyTable_, StopRequested_); }
  // Asks for STOP at the `line`th servicing of file `n` (both 0-based).
  void StopDuring(int n, int line) {
    host_.on_servicing = [this, n, line] {
      if (host_.servicings == n * 256 + line + 1) StopRequested_ = true;
    };
  }
  MemoryFileSystem disk_;
  // Built on disk_, so disk_ has to be declared before it.
  FakeRunHost host_{disk_};
  KeyTableEntries KeyTable_{};
  bool StopRequested_ = false;
};

TEST_F(GenerationRunTest, AFullRunWritesEveryFileExactly) {
  // The entries run from -100000 to 155000, so both signs and several lengths of number are
  // written.
  disk_.files["KEY.TXT"] = DistinctKeyText(1000, 100000);
  Run();
  ASSERT_EQ(disk_.writes, 32768u);
  // One more than the files written, as KEY.TXT is on the disk too.
  EXPECT_EQ(disk_.files.size(), 32769u);
  auto value = [](int i) { return 1000 * i - 100000; };
  for (int n = 0; n < 32768; ++n) {
    ASSERT_EQ(disk_.files[SequenceFileName(n)], ExpectedSequenceFile(n, value))
        << n;
  }
  EXPECT_EQ(host_.last_begun(), 32767);
  EXPECT_EQ(host_.last_file_count, 32768);
  ASSERT_EQ(host_.files_begun.size(), 32768u);
  for (int n = 0; n < 32768; n += 1111) EXPECT_EQ(host_.files_begun[n], n);
  EXPECT_EQ(host_.servicings, 32768L * 256);
}

struct WorkedOrder {
  int n;
  std::vector<int> first_positions;
  int last_position;
};

TEST_F(GenerationRunTest, FollowsTheWorkedOrders) {
  // Positions wrap at 256. File 273 ends at 1 + 255 * 3 = 766, which is 254 after wrapping. A
  // stride of 255 acts as -1, so file 32767 counts down from 15 and ends at 16.
  const WorkedOrder orders[] = {
      {0, {0, 1, 2}, 255},       {1, {1, 2, 3}, 0},     {15, {15, 16, 17}, 14},
      {16, {0, 1, 2}, 255},      {256, {0, 3, 6}, 253}, {273, {1, 4, 7}, 254},
      {32767, {15, 14, 13}, 16},
  };
  // Each entry holds its own index, so the text of a line is the table position it came from.
  disk_.files["KEY.TXT"] = testing::IdentityKeyText();
  Run();
  for (const WorkedOrder& order : orders) {
    LineBuffer lines(disk_);
    lines.LoadFromFile(SequenceFileName(order.n));
    ASSERT_EQ(lines.Count(), 256u);
    for (std::size_t k = 0; k < order.first_positions.size(); ++k) {
      EXPECT_EQ(lines.Line(k), std::to_string(order.first_positions[k]))
          << "file " << order.n << " line " << k;
    }
    EXPECT_EQ(lines.Line(255), std::to_string(order.last_position)) << order.n;
  }
  // Only the low four bits and n / 256 shape a file, so 0 and 16 share start 0 and stride 1, and
  // 256 and 496 share start 0 and stride 3.
  EXPECT_EQ(disk_.files["0.TXT"], disk_.files["16.TXT"]);
  EXPECT_EQ(disk_.files["256.TXT"], disk_.files["496.TXT"]);
  EXPECT_NE(disk_.files["0.TXT"], disk_.files["256.TXT"]);
}

TEST_F(GenerationRunTest, StopDuringAFileEndsTheRunOnceItIsWritten) {
  disk_.files["KEY.TXT"] = testing::IdentityKeyText();
  // The first, a middle and the last servicing of file 40; a stop at any of them must still leave
  // that file whole.
  for (int line : {0, 100, 255}) {
    disk_.files.erase("41.TXT");
    StopDuring(40, line);
    Run();
    EXPECT_EQ(disk_.files["40.TXT"], ExpectedSequenceFile(40));
    EXPECT_EQ(disk_.files.count("41.TXT"), 0u);
    EXPECT_EQ(host_.last_begun(), 40);
    // A run does not reset the host's count, and StopDuring reckons from zero.
    host_.servicings = 0;
  }
}

TEST_F(GenerationRunTest, StopBeforeARunOrTwiceInOneActsAsTheRulesSay) {
  disk_.files["KEY.TXT"] = testing::IdentityKeyText();
  // A stop left over from before the run is cleared by the run.
  StopRequested_ = true;
  host_.on_servicing = [this] {
    // Servicings 778 and 788 both fall in file 3, which spans 769 to 1024, so the second request
    // changes nothing and files 0 to 3 make four writes.
    if (host_.servicings == 3 * 256 + 10 || host_.servicings == 3 * 256 + 20) {
      StopRequested_ = true;
    }
  };
  Run();
  EXPECT_EQ(host_.last_begun(), 3);
  EXPECT_EQ(disk_.writes, 4u);
}

TEST_F(GenerationRunTest, ServicesEventsBeforeEveryLineAndNotWhileLoading) {
  disk_.files["KEY.TXT"] = testing::IdentityKeyText();
  // -1 marks that no servicing has come yet. The first must find one file begun, since BeginFile
  // precedes the first line and the load services nothing.
  long files_begun_at_first_servicing = -1;
  std::size_t lines_at_servicing = 0;
  bool order_kept = true;
  host_.on_servicing = [&] {
    if (files_begun_at_first_servicing < 0) {
      files_begun_at_first_servicing = long(host_.files_begun.size());
    }
    // Each servicing comes before its line: the buffer holds the lines of
    // the servicings before it.
    std::size_t expected = (host_.servicings - 1) % 256;
    if (host_.Lines().Count() != expected) order_kept = false;
    lines_at_servicing = host_.Lines().Count();
    // Servicing 512 is the last of file 1, when the buffer holds 255 lines; the run then ends with
    // exactly that count.
    if (host_.servicings == 2 * 256) StopRequested_ = true;
  };
  Run();
  EXPECT_EQ(files_begun_at_first_servicing, 1)
      << "events were serviced before the first file began";
  EXPECT_TRUE(order_kept);
  EXPECT_EQ(lines_at_servicing, 255u);
  EXPECT_EQ(host_.servicings, 2 * 256);
}

TEST_F(GenerationRunTest, AMissingKeyFileWritesNothingAndBeginsNoFile) {
  try {
    Run();
    FAIL() << "ran";
  } catch (const OpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file KEY.TXT");
  }
  EXPECT_TRUE(host_.files_begun.empty());
  EXPECT_EQ(host_.servicings, 0);
  EXPECT_EQ(disk_.writes, 0u);
}

TEST_F(GenerationRunTest, AFailedSaveEndsTheRunAtThatFile) {
  disk_.files["KEY.TXT"] = testing::IdentityKeyText();
  disk_.locked.insert("5.TXT");
  EXPECT_THROW(Run(), CreateError);
  // Files 0 to 4; the refused save is not counted.
  EXPECT_EQ(disk_.writes, 5u);
  EXPECT_EQ(disk_.files.count("5.TXT"), 0u);
  EXPECT_EQ(disk_.files.count("6.TXT"), 0u);
  // BeginFile comes before the save, so the file that failed was still begun.
  EXPECT_EQ(host_.last_begun(), 5);

  // The next run reads the key afresh and starts from file 0.
  disk_.locked.clear();
  // Negated entries differ from the first key's everywhere but at entry 0, so 0.TXT shows which
  // key was read.
  disk_.files["KEY.TXT"] = DistinctKeyText(-1, 0);
  StopDuring(1, 0);
  Run();
  EXPECT_EQ(disk_.files["0.TXT"],
            ExpectedSequenceFile(0, [](int i) { return -i; }));
}

// The same on the disk, with the faults a user meets.
class GenerationRunOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixture members are constructed before SetUp, so scratch_ already exists when the key is
    // written.
    testing::WriteText("KEY.TXT", testing::IdentityKeyText());
  }
  testing::ScratchDir scratch_;
  FakeRunHost host_;
  KeyTableEntries KeyTable_{};
  bool StopRequested_ = false;
};

TEST_F(GenerationRunOnDiskTest, AReadOnlyFileEndsTheRunAtItsNumber) {
  testing::WriteText("5.TXT", "old");
  // Permission bits do not hold back root, so the expected failure needs an ordinary user.
  ASSERT_EQ(::chmod("5.TXT", 0444), 0);
  try {
    GenerationRun(host_, KeyTable_, StopRequested_);
    FAIL() << "ran";
  } catch (const CreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file 5.TXT");
  }
  testing::ExpectSequenceFilesUpTo(4);
  // The failed create must leave the old content, not an emptied file.
  EXPECT_EQ(testing::ReadText("5.TXT"), "old");
  EXPECT_FALSE(testing::Exists("6.TXT"));
  EXPECT_EQ(host_.last_begun(), 5);
}

TEST_F(GenerationRunOnDiskTest, ReplacesLongerFilesFromAnEarlierRun) {
  // Far longer than 256 short numbers, so any tail left from the old file would show in the
  // comparison.
  testing::WriteText("0.TXT", std::string(100000, '9'));
  // Set at every servicing, so the run ends after file 0.
  host_.on_servicing = [this] { StopRequested_ = true; };
  GenerationRun(host_, KeyTable_, StopRequested_);
  EXPECT_EQ(testing::ReadText("0.TXT"), ExpectedSequenceFile(0));
}

}  // namespace
}  // namespace keyseq

/*
 * Checks the two static helpers of ProgressLine, which need neither a terminal nor a running
 * clock.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <chrono>

namespace keyseq::cli {
namespace {

TEST(CliProgressTest, ShowsDoneRateAndTimeLeft) {
  using std::chrono::seconds;
  EXPECT_EQ(ProgressLine::Format(0, 32768, seconds(0)), "0 of 32768 files");
  // 31768 files left at 500 a second take 63.5 s, rounded to 64, hence 1:04.
  EXPECT_EQ(ProgressLine::Format(1000, 32768, seconds(2)),
            "1000 of 32768 files, 500 files/s, 1:04 left");
}

TEST(CliProgressTest, TakesEscapesUnlessDumbOrUnset) {
  EXPECT_FALSE(ProgressLine::TakesEscapes(nullptr));
  EXPECT_FALSE(ProgressLine::TakesEscapes(""));
  EXPECT_FALSE(ProgressLine::TakesEscapes("dumb"));
  EXPECT_TRUE(ProgressLine::TakesEscapes("xterm-256color"));
  EXPECT_TRUE(ProgressLine::TakesEscapes("linux"));
}

}  // namespace
}  // namespace keyseq::cli

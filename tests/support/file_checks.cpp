/*
 * Compares files on disk with texts computed in memory. A mismatch is recorded without ending the
 * test, so a check over many files goes on to the rest.
 */
#include "tests/support/file_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/scratch_dir.h"

namespace keyseq::testing {

void ExpectFileHolds(const std::string& name, const std::string& expected) {
  // Checked first, so that a missing file gives one clear failure instead of a read error followed
  // by a comparison.
  if (!Exists(name)) {
    ADD_FAILURE() << name << " is missing";
    return;
  }
  const std::string actual = ReadText(name);
  if (actual == expected) return;
  // Stops at the end of the shorter text: "ab" against "abc" differs from byte 2, counted from 0.
  const auto first_difference = std::mismatch(actual.begin(), actual.end(),
                                              expected.begin(), expected.end())
                                    .first;
  ADD_FAILURE() << name << " holds " << actual.size() << " bytes, "
                << expected.size() << " expected; they differ from byte "
                << (first_difference - actual.begin());
}

void ExpectSequenceFilesUpTo(int last, const KeyEntryFunction& entry) {
  for (int n = 0; n <= last; ++n) {
    ExpectFileHolds(std::to_string(n) + ".TXT", ExpectedSequenceFile(n, entry));
  }
}

}  // namespace keyseq::testing

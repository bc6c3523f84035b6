#ifndef KEYSEQ_TESTS_SUPPORT_FILE_CHECKS_H_
#define KEYSEQ_TESTS_SUPPORT_FILE_CHECKS_H_

// Test support: checks of what a file and the sequence files hold.

#include <string>

#include "tests/support/key_texts.h"

namespace keyseq::testing {

/// Checks that file `name` holds exactly `expected`: a gtest failure that
/// names the file and the first differing byte otherwise (the texts are
/// too long to print whole).
void ExpectFileHolds(const std::string& name, const std::string& expected);

/// Checks that sequence files 0 to `last` hold what `entry` gives them.
void ExpectSequenceFilesUpTo(int last, const KeyEntryFunction& entry = {});

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_FILE_CHECKS_H_

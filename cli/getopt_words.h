#ifndef KEYSEQ_CLI_GETOPT_WORDS_H_
#define KEYSEQ_CLI_GETOPT_WORDS_H_

#include <getopt.h>

#include <string>

namespace keyseq::cli {

/// getopt_long's usage errors in glibc's words on every system, so that
/// keyseq-cli says the same on Windows as on Linux: glibc's getopt_long
/// reports them itself (getopt_words_posix.cpp), while mingw-w64's, which
/// has words and a program name of its own, is kept quiet and its problem
/// told in glibc's words (getopt_words_win.cpp).

/// Sets getopt_long's reporting (opterr) for the scan that follows.
void PrepareGetoptReports();

/// The problem, right after getopt_long returned '?', passing its
/// arguments; `option_string` and `long_options` as given to it. Empty
/// where getopt_long has already told it.
std::string GetoptProblem(char* const* args, int count,
                          const char* option_string,
                          const option* long_options);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_GETOPT_WORDS_H_

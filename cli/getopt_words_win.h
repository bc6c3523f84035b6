#ifndef KEYSEQ_CLI_GETOPT_WORDS_WIN_H_
#define KEYSEQ_CLI_GETOPT_WORDS_WIN_H_

#include <getopt.h>

#include <string>

namespace keyseq::cli {

/// The words in which glibc's getopt_long reports a usage error, for the
/// getopt_long of mingw-w64, which has words and a program name of its
/// own, so that keyseq-cli says the same on Windows as on Linux. Call it
/// with opterr 0 right after getopt_long returned '?', passing its
/// arguments; `option_string` and `long_options` as given to it.
std::string GetoptProblem(char* const* args, int count,
                          const char* option_string,
                          const option* long_options);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_GETOPT_WORDS_WIN_H_

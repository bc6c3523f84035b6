#ifndef KEYSEQ_CLI_GETOPT_WORDS_H_
#define KEYSEQ_CLI_GETOPT_WORDS_H_

// getopt_long's usage errors in glibc's words on every system.

#include <getopt.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace keyseq::cli {

/// getopt_long's usage errors in glibc's words on every system, so that
/// keyseq-cli says the same on Windows as on Linux, and never written to
/// stderr by getopt_long itself, so that they reach the terminal escaped as
/// every text does that keyseq-cli did not write itself (an option may hold
/// any byte). glibc's getopt_long is let report and its words are caught
/// (getopt_words_posix.cpp); mingw-w64's, which has words and a program
/// name of its own, is kept quiet and its problem told in glibc's words
/// (getopt_words_win.cpp).
///
/// One object spans one scan: made before the first getopt_long call, it
/// sets getopt_long's reporting (opterr) and takes what it reports until it
/// ends.
class GetoptReports {
 public:
  GetoptReports();
  GetoptReports(const GetoptReports&) = delete;
  GetoptReports& operator=(const GetoptReports&) = delete;
  ~GetoptReports();

  /// The problem, right after getopt_long returned '?', passing its
  /// arguments; `option_string` and `long_options` as given to it. Without
  /// keyseq-cli's name before it or a line break after it.
  std::string Problem(char* const* args, int count, const char* option_string,
                      const option* long_options);

 private:
  // glibc: the stream getopt_long reports to meanwhile, and what it holds.
  std::FILE* stream_ = nullptr;
  std::FILE* saved_stderr_ = nullptr;
  char* text_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_GETOPT_WORDS_H_

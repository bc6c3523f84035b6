#ifndef KEYSEQ_CLI_OPTIONS_H_
#define KEYSEQ_CLI_OPTIONS_H_

#include <string>

namespace keyseq::cli {

/// What the command line asks for.
struct Options {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  /// The folder to work in; empty for the current one.
  std::string directory;
  /// For kUsageError: what was wrong, for the user.
  std::string problem;
};

/// Reads `-C DIR`, `--directory DIR`, `--directory=DIR`, `--help` and
/// `--version`; anything else is a usage error.
Options ParseOptions(int argc, const char* const* argv);

/// The text of --help.
std::string HelpText();

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_OPTIONS_H_

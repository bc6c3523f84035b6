#ifndef KEYSEQ_CLI_OPTIONS_H_
#define KEYSEQ_CLI_OPTIONS_H_

// keyseq-cli's options read, and the texts of --help and --version.

#include <string>

namespace keyseq::cli {

/// What the command line asks for.
struct Options {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  /// The folder to work in; empty for the current one.
  std::string directory;
  /// True for -q: no progress line.
  bool quiet = false;
  /// For kUsageError: what was wrong, for the user, as it was said (an
  /// option's bytes unescaped).
  std::string problem;
};

/// Reads the options with getopt_long: `-C DIR`, `-CDIR`, `--directory DIR`,
/// `--directory=DIR` (at most one, not empty), `-q`/`--quiet`, `-h`/`--help`
/// and `--version`; long options may be abbreviated and `--` ends them. An
/// unknown option or a missing folder is reported in getopt_long's own
/// words, under the name keyseq-cli whatever argv[0] is, as the problem,
/// not on stderr; an argument that is not an option is a usage error too.
Options ParseOptions(int argc, const char* const* argv);

/// The text of --help: every option, what is read and written, the stop
/// signals and the exit statuses.
std::string HelpText();

/// The text of --version, in GNU's form (keyseq::VersionText).
std::string VersionText();

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_OPTIONS_H_

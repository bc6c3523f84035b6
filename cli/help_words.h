#ifndef KEYSEQ_CLI_HELP_WORDS_H_
#define KEYSEQ_CLI_HELP_WORDS_H_

// The words of keyseq-cli's help that are the system's own.

#include <string_view>

namespace keyseq::cli {

/// The words of keyseq-cli's help that are the system's own: how else its
/// programs are asked for help, and the system's words for a cause
/// (help_words_posix.cpp, help_words_win.cpp).

/// True when the argument `arg` asks for the help in the system's own way,
/// beside -h and --help: "/?" on Windows; none on POSIX.
bool IsSystemHelpRequest(std::string_view arg);

/// The help's line for -h and --help, with the system's own way.
std::string_view HelpOptionLine();

/// The system's words for a file that is not there, as the help's example
/// of a cause shows them.
std::string_view MissingFileCause();

/// The help's paragraph on how the stop signals (platform/stop_signals.h)
/// end a run, and its entry in the list of exit statuses, each ending in a
/// line break.
std::string_view StopHelp();
std::string_view StoppedStatusHelp();

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_HELP_WORDS_H_

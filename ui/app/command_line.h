#ifndef KEYSEQ_UI_APP_COMMAND_LINE_H_
#define KEYSEQ_UI_APP_COMMAND_LINE_H_

// keyseq's command line, read before the application object is made.

#include <optional>

namespace keyseq::ui {

/// keyseq's command line: `keyseq [FOLDER | FILE]`, `--help`, `--version`.
/// Call it before the application object is made, since it may end the
/// program without touching the display:
/// - `--help` and `--version` print on stdout and give 0 (1 when they
///   cannot be written);
/// - a usage error prints getopt's words and a hint on stderr and gives 2;
/// - a FOLDER or FILE makes the process's working directory FOLDER, or the
///   folder that holds FILE, as if keyseq had been started there; when it
///   cannot, one line on stderr and 1.
/// Returns the exit status in those cases, nothing when the window should
/// open. Qt is given none of the arguments.
std::optional<int> TakeCommandLine(int argc, char** argv);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_COMMAND_LINE_H_

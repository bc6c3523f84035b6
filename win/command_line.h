#ifndef KEYSEQ_WIN_COMMAND_LINE_H_
#define KEYSEQ_WIN_COMMAND_LINE_H_

// keyseq.exe's command line, answered in message boxes.

#include <optional>

#include "win/application.h"

namespace keyseq::win {

/// keyseq.exe's command line: `keyseq [FOLDER | FILE]`, `--help`,
/// `--version`. A FOLDER or FILE makes the working folder FOLDER, or the
/// folder that holds FILE, as if keyseq had been started there. A window
/// program has no console to write to, so what keyseq on Linux prints goes
/// into a message box titled with the application title:
/// - `--help` and `--version`: their text, and 0;
/// - any other option, or more than one argument: the usage, and 2;
/// - a FOLDER or FILE that cannot be reached: "Cannot open PATH: cause."
///   with the error icon, and 1.
/// Returns the exit status in those cases, nothing when the window should
/// open.
std::optional<int> TakeCommandLine(const Application& application);

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_COMMAND_LINE_H_

#ifndef KEYSEQ_CLI_TERMINAL_H_
#define KEYSEQ_CLI_TERMINAL_H_

#include <cstddef>
#include <string>

namespace keyseq::cli {

/// keyseq-cli's view of the terminal it reports on and of the folder it
/// runs in, the pieces of its work whose calls differ between systems:
/// terminal_posix.cpp reaches a terminal through its descriptor,
/// terminal_win.cpp reaches the Windows console.

/// Makes a write to a reader that went away fail with EPIPE instead of
/// ending the process (POSIX's SIGPIPE, ignored); Windows always does so.
void ReportBrokenPipes();

/// True when descriptor `fd` is a terminal: on Windows a console, not a
/// file, a pipe or NUL, which the C library's isatty also counts as one.
bool IsTerminal(int fd);

/// True when the terminal of `fd` takes the escapes that redraw a line: on
/// POSIX as TERM names it (ProgressLine::TakesEscapes); on Windows when the
/// console agrees to take virtual terminal sequences (Windows 10 and
/// later), which it is then asked to.
bool TerminalTakesEscapes(int fd);

/// The width in columns of the terminal of `fd`; 0 when unknown.
std::size_t TerminalColumns(int fd);

/// True when this process may draw on the terminal of `fd`: it is in the
/// terminal's foreground process group, or the terminal is not its
/// controlling one. A console has no background jobs.
bool InTerminalForeground(int fd);

/// Makes `folder`, as given on the command line, the working folder.
/// Returns false with the system's words in `cause` when it cannot be.
bool ChangeFolder(const std::string& folder, std::string& cause);

/// `folder`, as given on the command line, as a message shows it: as it
/// is on POSIX; on Windows, where it comes in UTF-8, in the console's
/// 8-bit text.
std::string ShownFolderName(const std::string& folder);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_TERMINAL_H_

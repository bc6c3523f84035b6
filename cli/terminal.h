#ifndef KEYSEQ_CLI_TERMINAL_H_
#define KEYSEQ_CLI_TERMINAL_H_

// keyseq-cli's terminal and folder, whose calls differ between systems.

#include <cstddef>
#include <string>
#include <string_view>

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
/// console really interprets virtual terminal sequences (Windows 10 and
/// later), which it is then asked to, until RestoreTerminal. A Windows
/// console that keeps the mode's flag without acting on it (Wine's) is
/// found out by a sequence that moves nothing where it is interpreted,
/// written at the start of the cursor's line, whose cells and cursor are
/// then put back as they were; its mode is given back at once.
bool TerminalTakesEscapes(int fd);

/// Draws `text` (ASCII, narrower than the terminal) as the line the cursor
/// is on, through a console's own calls, for a console that takes no
/// escapes: the whole line in one write, `text` from its first column and
/// blanks in the console's colours after it, the cursor left after `text`;
/// an empty `text` clears the line and leaves the cursor at its start.
/// Returns false where there are no such calls (POSIX, or `fd` is no
/// console) or they failed; the caller then draws with a carriage return
/// and spaces.
bool DrawTerminalLine(int fd, std::string_view text);

/// Gives the terminal back the mode TerminalTakesEscapes changed, if it
/// changed one (only a Windows console's is); every way out of keyseq-cli
/// calls it. Safe from any thread and more than once.
void RestoreTerminal();

/// `text`, whose lines end with LF, as the system's text goes to `fd`: on
/// Windows with CR LF line ends where `fd` is a file or a pipe, as
/// Windows' own tools write theirs, and as it is to a console; on POSIX as
/// it is.
std::string SystemText(int fd, std::string_view text);

/// The width in columns of the terminal of `fd`; 0 when unknown.
std::size_t TerminalColumns(int fd);

/// True when this process may draw on the terminal of `fd`: it is in the
/// terminal's foreground process group, or the terminal is not its
/// controlling one. A console has no background jobs.
bool InTerminalForeground(int fd);

/// Makes `folder`, as given on the command line, the working folder.
/// Returns false with the system's words in `cause` when it cannot be.
bool ChangeFolder(const std::string& folder, std::string& cause);

/// Writes the error line of a folder, as given on the command line, that
/// cannot be entered: "Cannot change to folder FOLDER" with `cause`, as
/// WriteErrorLine writes it. On Windows, where it comes in UTF-8, the
/// folder is named as Windows writes it: every character and its
/// backslashes as they are, only what a console does not show as itself
/// (controls, the bidirectional controls) escaped as \t, \n, \r or \xHH
/// of its UTF-8 bytes, as a key line's are; the line is wide text
/// (WriteConsoleText). Returns false with errno set when it could not be
/// written.
bool WriteFolderErrorLine(int fd, const std::string& folder,
                          const std::string& cause);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_TERMINAL_H_

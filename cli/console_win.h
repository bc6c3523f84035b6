#ifndef KEYSEQ_CLI_CONSOLE_WIN_H_
#define KEYSEQ_CLI_CONSOLE_WIN_H_

#include <cstddef>
#include <string>

namespace keyseq::cli {

/// keyseq-cli's view of the Windows console, for the pieces of it that
/// POSIX reaches through the terminal's descriptor.

/// True when descriptor `fd` is a console (not a file, a pipe or NUL,
/// which the C library's isatty also counts as a terminal).
bool IsConsole(int fd);

/// Asks the console of `fd` to take virtual terminal sequences; true when
/// it does (Windows 10 and later), false where only a carriage return is
/// understood.
bool EnableConsoleEscapes(int fd);

/// The width in columns of the console window of `fd`; 0 when unknown.
std::size_t ConsoleColumns(int fd);

/// Makes `folder` (UTF-8) the working folder. Returns false with the
/// system's words in `cause` when it cannot be.
bool ChangeFolder(const std::string& folder, std::string& cause);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_CONSOLE_WIN_H_

#ifndef KEYSEQ_CLI_CONSOLE_WIN32_H_
#define KEYSEQ_CLI_CONSOLE_WIN32_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace keyseq::cli {

/// keyseq-cli's view of the Windows console, for the pieces of it that
/// POSIX reaches through the terminal's descriptor.

/// True when descriptor `fd` is a console (not a file, a pipe or NUL,
/// which the C library's isatty also counts as a terminal).
bool IsConsole(int fd);

/// Asks the console of `fd` to take virtual terminal sequences; true when
/// it does (Windows 10 and later), false where only a carriage return is
/// understood. A mode it changes is noted for RestoreConsoleModes.
bool EnableConsoleEscapes(int fd);

/// Gives the console back the mode EnableConsoleEscapes found, if it
/// changed it; every way out of keyseq-cli calls it. Safe from any thread
/// and more than once.
void RestoreConsoleModes();

/// The width in columns of the console window of `fd`; 0 when unknown.
std::size_t ConsoleColumns(int fd);

/// Makes `folder` (UTF-8) the working folder. Returns false with the
/// system's words in `cause` when it cannot be.
bool ChangeFolder(const std::string& folder, std::string& cause);

/// Writes `text` to descriptor `fd` whole: to a console through its wide
/// API, so that every character shows; to a file, a pipe or NUL in the
/// console's output code page (the OEM code page where the process has no
/// console), the text cmd's type and findstr and PowerShell read a
/// program's output in. A character that code page lacks becomes '?'.
/// Returns false with errno set when a write failed.
bool WriteText(int fd, std::wstring_view text);

/// The error line of a folder that cannot be entered:
/// "keyseq-cli: Cannot change to folder FOLDER: CAUSE." and a line break,
/// with `folder` (UTF-8) as Windows writes it: its backslashes and every
/// character shown as they are, only what a console does not show as
/// itself (controls, the bidirectional controls) escaped as \t, \n, \r or
/// \xHH of its UTF-8 bytes, as a key line's are. `cause` is ANSI code
/// page text. Returns false with errno set when it could not be written.
bool WriteFolderErrorLine(int fd, const std::string& folder,
                          const std::string& cause);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_CONSOLE_WIN32_H_

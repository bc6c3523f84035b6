#ifndef KEYSEQ_CLI_CONSOLE_TEXT_WIN_H_
#define KEYSEQ_CLI_CONSOLE_TEXT_WIN_H_

// keyseq-cli's text on Windows: to a console wide, elsewhere in its code page.

#include <string_view>

namespace keyseq::cli {

/// Writes `text` to descriptor `fd` whole: to a console through its wide
/// API (WriteConsoleW), so that every character shows; to a file, a pipe
/// or NUL in the console's output code page (the OEM code page where the
/// process has no console; UTF-8 after chcp 65001), the text cmd's type
/// and findstr and PowerShell read a console program's output in. A
/// character that code page lacks becomes '?'. Returns false with errno
/// set when a write failed.
bool WriteConsoleText(int fd, std::wstring_view text);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_CONSOLE_TEXT_WIN_H_

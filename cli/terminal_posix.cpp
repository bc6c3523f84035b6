/*
 * Answers questions about the terminal with direct POSIX calls and keeps no state between them.
 * Where POSIX needs no work, a function hands its input back, reports that it drew nothing, or
 * does nothing.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "cli/error_line.h"
#include "cli/progress.h"
#include "platform/exceptions.h"

namespace keyseq::cli {

// With the signal ignored, a write to a closed pipe fails with EPIPE instead of ending the
// process.
void ReportBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

bool IsTerminal(int fd) { return ::isatty(fd) != 0; }

bool TerminalTakesEscapes(int /*fd*/) {
  return ProgressLine::TakesEscapes(std::getenv("TERM"));
}

std::string SystemText(int /*fd*/, std::string_view text) {
  return std::string(text);
}

bool DrawTerminalLine(int /*fd*/, std::string_view /*text*/) { return false; }

std::size_t TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) return size.ws_col;
  // Zero means that no width could be read, as when `fd` is a file or a pipe.
  return 0;
}

bool InTerminalForeground(int fd) {
  // A terminal that is not the process's controlling one has no say.
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

bool ChangeFolder(const std::string& folder, std::string& cause) {
  if (::chdir(folder.c_str()) == 0) return true;
  // errno is read right after the failed chdir, before another call can change it.
  cause = SystemCause(errno);
  return false;
}

void RestoreTerminal() {}

bool WriteFolderErrorLine(int fd, const std::string& folder,
                          const std::string& cause) {
  return WriteErrorLine(fd, "Cannot change to folder " + folder, cause);
}

}  // namespace keyseq::cli

#include "cli/terminal.h"

#include <io.h>
#include <windows.h>

#include "platform/text_win.h"

namespace keyseq::cli {

namespace {

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

void ReportBrokenPipes() {}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

bool TerminalTakesEscapes(int fd) {
  const HANDLE console = HandleOf(fd);
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::size_t TerminalColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

bool InTerminalForeground(int /*fd*/) { return true; }

bool ChangeFolder(const std::string& folder, std::string& cause) {
  if (::SetCurrentDirectoryW(WideFromUtf8(folder).c_str())) return true;
  cause = WindowsCause(::GetLastError());
  return false;
}

std::string ShownFolderName(const std::string& folder) {
  return AnsiFromWide(WideFromUtf8(folder));
}

}  // namespace keyseq::cli

#include "cli/terminal.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <vector>

#include "cli/console_text_win.h"
#include "platform/text_win.h"

namespace keyseq::cli {

namespace {

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The console whose mode TerminalTakesEscapes changed, and the mode it
// had; the handle is set before `changed`, which the restore takes.
HANDLE g_changed_console = nullptr;
DWORD g_original_mode = 0;
std::atomic<bool> g_changed{false};

// A character a console does not show as itself: the C0 and C1 controls,
// DEL, and the bidirectional controls, which reorder the line around them.
bool Unshown(wchar_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// `text` with what a console does not show escaped, as a key line's bytes
// are (\t, \n, \r by name, else \xHH of each UTF-8 byte).
std::wstring Shown(std::wstring_view text) {
  std::wstring shown;
  for (const wchar_t c : text) {
    if (!Unshown(c)) {
      shown += c;
    } else if (c == L'\t') {
      shown += L"\\t";
    } else if (c == L'\n') {
      shown += L"\\n";
    } else if (c == L'\r') {
      shown += L"\\r";
    } else {
      constexpr wchar_t kHex[] = L"0123456789abcdef";
      for (const char byte : Utf8FromWide(std::wstring_view(&c, 1))) {
        const auto value = static_cast<unsigned char>(byte);
        shown += L"\\x";
        shown += kHex[value >> 4];
        shown += kHex[value & 0xF];
      }
    }
  }
  return shown;
}

// Whether `console`, whose mode holds ENABLE_VIRTUAL_TERMINAL_PROCESSING,
// acts on the sequences: saving and restoring the cursor (ESC 7, ESC 8)
// moves nothing where they are interpreted, and shows four characters
// where they are not. The probe is written at the start of the cursor's
// line, whose cells and cursor are put back afterwards.
bool InterpretsSequences(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (!::GetConsoleScreenBufferInfo(console, &before)) return false;
  constexpr wchar_t kProbe[] = {0x1b, L'7', 0x1b, L'8'};
  constexpr SHORT kShownSize = 4;
  if (before.dwSize.X <= kShownSize) return false;
  const COORD start{0, before.dwCursorPosition.Y};
  CHAR_INFO saved[kShownSize];
  SMALL_RECT area{0, start.Y, kShownSize - 1, start.Y};
  if (!::ReadConsoleOutputW(console, saved, COORD{kShownSize, 1}, COORD{0, 0},
                            &area)) {
    return false;
  }
  DWORD written = 0;
  CONSOLE_SCREEN_BUFFER_INFO after{};
  const bool probed =
      ::SetConsoleCursorPosition(console, start) &&
      ::WriteConsoleW(console, kProbe, kShownSize, &written, nullptr) &&
      ::GetConsoleScreenBufferInfo(console, &after);
  area = SMALL_RECT{0, start.Y, kShownSize - 1, start.Y};
  ::WriteConsoleOutputW(console, saved, COORD{kShownSize, 1}, COORD{0, 0},
                        &area);
  ::SetConsoleCursorPosition(console, before.dwCursorPosition);
  return probed && after.dwCursorPosition.X == start.X &&
         after.dwCursorPosition.Y == start.Y;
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
  const bool was_on = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!was_on &&
      !::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;  // Windows 7 and 8.1 know no such mode
  }
  DWORD now = 0;
  if (::GetConsoleMode(console, &now) &&
      (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 &&
      InterpretsSequences(console)) {
    if (!was_on && !g_changed.load()) {
      g_changed_console = console;
      g_original_mode = mode;
      g_changed.store(true);
    }
    return true;
  }
  if (!was_on) ::SetConsoleMode(console, mode);
  return false;
}

std::string SystemText(int fd, std::string_view text) {
  if (IsTerminal(fd)) return std::string(text);
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

bool DrawTerminalLine(int fd, std::string_view text) {
  const HANDLE console = HandleOf(fd);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return false;
  const SHORT width = info.dwSize.X;
  if (width <= 0 || text.size() >= static_cast<std::size_t>(width)) {
    return false;
  }
  // One write of the whole line, so that no reader of the screen ever sees
  // the new text beside the rest of the old.
  std::vector<CHAR_INFO> line(static_cast<std::size_t>(width));
  for (std::size_t i = 0; i < line.size(); ++i) {
    line[i].Char.UnicodeChar =
        i < text.size() ? static_cast<unsigned char>(text[i]) : L' ';
    line[i].Attributes = info.wAttributes;
  }
  const SHORT row = info.dwCursorPosition.Y;
  SMALL_RECT area{0, row, static_cast<SHORT>(width - 1), row};
  return ::WriteConsoleOutputW(console, line.data(), COORD{width, 1},
                               COORD{0, 0}, &area) &&
         ::SetConsoleCursorPosition(
             console, COORD{static_cast<SHORT>(text.size()), row});
}

void RestoreTerminal() {
  if (g_changed.exchange(false)) {
    ::SetConsoleMode(g_changed_console, g_original_mode);
  }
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

bool WriteFolderErrorLine(int fd, const std::string& folder,
                          const std::string& cause) {
  std::wstring line = L"keyseq-cli: Cannot change to folder " +
                      Shown(WideFromUtf8(folder)) + L": " +
                      Shown(WideFromAnsi(cause));
  if (line.back() != L'.') line += L'.';
  line += L'\n';
  return WriteConsoleText(fd, line);
}

}  // namespace keyseq::cli

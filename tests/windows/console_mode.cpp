// keyseq_console_mode REPORT [--utf8-stderr FILE | --screen FILE] PROGRAM
// [ARG]...: runs PROGRAM in this process's console and writes to the file
// REPORT the output mode of the console's standard error before and after
// it, as "before 0x7 after 0x7 status 1", also when Ctrl+C stops PROGRAM.
// With --utf8-stderr the console's output code page is UTF-8 (as after
// "chcp 65001") while PROGRAM runs, and its standard error is FILE. With
// --screen FILE the screen is read as the console holds it: while PROGRAM
// runs, the line the cursor was on when it started, every 10 ms, each text
// seen there once as "seen TEXT"; after its exit, every line from that one
// to the cursor's as "shown TEXT"; TEXT in UTF-8 without its trailing
// blanks, and any escape character kept. Exit status 2 when there is no
// console or PROGRAM cannot start.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

namespace {

// Ctrl+C and Ctrl+Break reach every process of the console: this one
// outlives them to report. A handler, unlike ignoring them, is not
// inherited by PROGRAM.
BOOL WINAPI OutliveStop(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The console's line `row`, without its trailing blanks, in UTF-8.
std::string ScreenLine(HANDLE console, SHORT row) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return {};
  std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X,
                                COORD{0, row}, &read);
  line.resize(read);
  line.erase(line.find_last_not_of(L' ') + 1);
  std::string text(line.size() * 3, '\0');
  text.resize(::WideCharToMultiByte(
      CP_UTF8, 0, line.data(), static_cast<int>(line.size()), text.data(),
      static_cast<int>(text.size()), nullptr, nullptr));
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  ::SetConsoleCtrlHandler(OutliveStop, TRUE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD before = 0, after = 0;
  if (!::GetConsoleMode(error, &before)) return 2;
  int first = 2;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const UINT code_page = ::GetConsoleOutputCP();
  if (std::wcscmp(argv[2], L"--utf8-stderr") == 0 && argc >= 5) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    startup.hStdError = ::CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ,
                                      &inherited, CREATE_ALWAYS, 0, nullptr);
    if (startup.hStdError == INVALID_HANDLE_VALUE) return 2;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.dwFlags = STARTF_USESTDHANDLES;
    ::SetConsoleOutputCP(CP_UTF8);
    first = 4;
  }
  const wchar_t* screen = nullptr;
  CONSOLE_SCREEN_BUFFER_INFO start{};
  if (std::wcscmp(argv[2], L"--screen") == 0 && argc >= 5) {
    screen = argv[3];
    if (!::GetConsoleScreenBufferInfo(error, &start)) return 2;
    first = 4;
  }
  std::wstring command;
  for (int i = first; i < argc; ++i) {
    if (i > first) command += L' ';
    command += L'"';
    command += argv[i];
    command += L'"';
  }
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr,
                        startup.dwFlags != 0, 0, nullptr, nullptr, &startup,
                        &process)) {
    return 2;
  }
  std::set<std::string> seen;
  const SHORT row = start.dwCursorPosition.Y;
  if (screen == nullptr) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    while (::WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
      seen.insert(ScreenLine(error, row));
    }
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::SetConsoleOutputCP(code_page);
  ::GetConsoleMode(error, &after);
  FILE* report = ::_wfopen(argv[1], L"w");
  if (report == nullptr) return 2;
  std::fprintf(report, "before 0x%lx after 0x%lx status %lu\n", before, after,
               status);
  std::fclose(report);
  if (screen != nullptr) {
    FILE* shown = ::_wfopen(screen, L"wb");
    if (shown == nullptr) return 2;
    for (const std::string& text : seen) {
      std::fprintf(shown, "seen %s\n", text.c_str());
    }
    CONSOLE_SCREEN_BUFFER_INFO end{};
    ::GetConsoleScreenBufferInfo(error, &end);
    for (SHORT line = row; line <= end.dwCursorPosition.Y; ++line) {
      std::fprintf(shown, "shown %s\n", ScreenLine(error, line).c_str());
    }
    std::fclose(shown);
  }
  return 0;
}

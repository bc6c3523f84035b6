// keyseq_console_mode REPORT [--utf8-stderr FILE] PROGRAM [ARG]...: runs
// PROGRAM in this process's console and writes to the file REPORT the
// output mode of the console's standard error before and after it, as
// "before 0x7 after 0x7 status 1", also when Ctrl+C stops PROGRAM. With
// --utf8-stderr the console's output code page is UTF-8 (as after
// "chcp 65001") while PROGRAM runs, and its standard error is FILE. Exit
// status 2 when there is no console or PROGRAM cannot start.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Ctrl+C and Ctrl+Break reach every process of the console: this one
// outlives them to report. A handler, unlike ignoring them, is not
// inherited by PROGRAM.
BOOL WINAPI OutliveStop(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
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
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::SetConsoleOutputCP(code_page);
  ::GetConsoleMode(error, &after);
  FILE* report = ::_wfopen(argv[1], L"w");
  if (report == nullptr) return 2;
  std::fprintf(report, "before 0x%lx after 0x%lx status %lu\n", before, after,
               status);
  std::fclose(report);
  return 0;
}

// Ctrl+C and Ctrl+Break as keyseq-cli's STOP button on Windows: the console
// calls the handler on a thread of its own, which only notes the event;
// the run asks for the note while it services events and stops after the
// file it is building. The process then ends with the status Windows gives
// a program that Ctrl+C ended, so a calling batch file or script sees the
// interruption.

#include <windows.h>

#include <atomic>

#include "cli/terminal.h"
#include "platform/stop_signals.h"

namespace keyseq::cli {

namespace {

// What a console program ended by Ctrl+C or Ctrl+Break exits with.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<int> g_stop_event{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    // The console closes, or the user logs off: the system ends the
    // process once this returns, with the console as it was found.
    RestoreTerminal();
    return FALSE;
  }
  // Event 0 (Ctrl+C) is noted as 1 more, so that 0 stays "none".
  g_stop_event.store(static_cast<int>(event) + 1);
  return TRUE;
}

}  // namespace

// Ctrl+C ignored by whoever started the process (a new process group, or
// SetConsoleCtrlHandler(NULL, TRUE)) never reaches a handler, so it stays
// ignored.
void CatchStopSignals() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

int ReceivedStopSignal() { return g_stop_event.load(); }

void DieOfReceivedStopSignal() {
  if (g_stop_event.load() == 0) return;
  ::ExitProcess(kInterruptedStatus);
}

std::string_view StopHelp() {
  return "Ctrl+C and Ctrl+Break stop the run once the file being built is\n"
         "written; keyseq-cli then ends as a program ended by Ctrl+C does, so\n"
         "that a calling batch file or script sees the interruption.\n";
}

std::string_view StoppedStatusHelp() {
  return "  0xC000013A  stopped by Ctrl+C or Ctrl+Break (cmd shows "
         "-1073741510)\n";
}

}  // namespace keyseq::cli

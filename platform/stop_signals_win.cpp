// The console's control events as STOP on Windows. The console calls the
// handler on a thread of its own, which notes the event and wakes the
// front end; the run asks for the note while it services events and stops
// after the file it is building. The process then ends with the status
// Windows gives a program that Ctrl+C ended, so a calling batch file or
// script sees the interruption.

#include <windows.h>

#include <atomic>

#include "platform/stop_signals.h"

namespace keyseq {

namespace {

// What a console program ended by Ctrl+C or Ctrl+Break exits with.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<int> g_stop_event{0};

// Set before the handler is installed.
StopSignalHook g_on_stop = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  // Event 0 (Ctrl+C) is noted as 1 more, so that 0 stays "none".
  int none = 0;
  if (g_stop_event.compare_exchange_strong(none, static_cast<int>(event) + 1) &&
      g_on_stop != nullptr) {
    g_on_stop();
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console closes, or the session ends: the system ends the process
  // once this returns (and after some seconds even if it does not), so the
  // run gets its grace here to complete its file and end by itself.
  ::Sleep(kStopGraceMilliseconds);
  return FALSE;
}

}  // namespace

// Ctrl+C ignored by whoever started the process (a new process group, or
// SetConsoleCtrlHandler(NULL, TRUE)) never reaches a handler, so it stays
// ignored.
void CatchStopSignals(StopSignalHook on_stop) {
  g_on_stop = on_stop;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int ReceivedStopSignal() { return g_stop_event.load(); }

void DieOfReceivedStopSignal() {
  if (g_stop_event.load() == 0) return;
  ::ExitProcess(kInterruptedStatus);
}

}  // namespace keyseq

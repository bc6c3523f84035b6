// keyseq_end_session: what the system sends a window program at log-off,
// sent to keyseq.exe's form (the window of class TForm1): WM_QUERYENDSESSION,
// then WM_ENDSESSION with its answer, each waited for as long as Windows
// waits for a program that does not answer (5 s). Writes "answered N" (the
// form's answer to the query) to stdout. Exit status 1 when no form is
// found, 2 when it did not answer in time.

#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kAnswerWait = 5000;

bool SendWaiting(HWND window, UINT message, WPARAM wparam, DWORD_PTR& answer) {
  return ::SendMessageTimeoutW(window, message, wparam, ENDSESSION_LOGOFF,
                               SMTO_NORMAL, kAnswerWait, &answer) != 0;
}

}  // namespace

int wmain() {
  const HWND form = ::FindWindowW(L"TForm1", nullptr);
  if (form == nullptr) return 1;
  DWORD_PTR answer = 0;
  if (!SendWaiting(form, WM_QUERYENDSESSION, 0, answer)) return 2;
  std::printf("answered %d\n", static_cast<int>(answer));
  std::fflush(stdout);
  DWORD_PTR ignored = 0;
  // A form that has ended meanwhile takes it no more.
  SendWaiting(form, WM_ENDSESSION, answer != 0, ignored);
  return 0;
}

// keyseq.exe: the application and its main window.

#include <objbase.h>
#include <windows.h>

#include <optional>

#include "platform/stop_signals.h"
#include "win/Unit1.h"
#include "win/application.h"
#include "win/command_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A console's Ctrl+C, Ctrl+Break and close, where keyseq.exe has one.
  keyseq::CatchStopSignals(PostStopToForm);
  keyseq::win::Application application;
  if (const std::optional<int> status =
          keyseq::win::TakeCommandLine(application)) {
    return *status;
  }
  // The task bar list is a COM object of the shell.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  TForm1 form;
  Form1 = &form;
  application.SetMainWindow(form.Handle);
  form.Show();
  TakeStopsAt(form.Handle);
  const int status = application.Run();
  TakeStopsAt(nullptr);
  Form1 = nullptr;
  ::CoUninitialize();
  // A console's stop ended the loop: the program ends as it says.
  keyseq::DieOfReceivedStopSignal();
  return status;
}

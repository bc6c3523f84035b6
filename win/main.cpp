// keyseq.exe: the application and its main window.

#include <objbase.h>
#include <windows.h>

#include <optional>

#include "win/Unit1.h"
#include "win/application.h"
#include "win/command_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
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
  const int status = application.Run();
  Form1 = nullptr;
  ::CoUninitialize();
  return status;
}

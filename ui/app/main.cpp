#include <cstdio>

#include "platform/standard_descriptors.h"
#include "platform/stop_signals.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/app/command_line.h"
#include "ui/app/stop_signal_close.h"
#include "ui/startup/display_check.h"
#include "ui/startup/platform_choice.h"
#include "ui/startup/session_bus_check.h"

int main(int argc, char* argv[]) {
  // Before the display connection is made, so it cannot become stderr.
  if (!keyseq::OpenClosedStandardDescriptors()) return 1;
  // --help, --version, a folder to work in; ends here when Qt need not start.
  if (const auto status = keyseq::ui::TakeCommandLine(argc, argv))
    return *status;
  // The start-up checks, before Qt exists: Qt aborts where no display
  // answers, and waits without a limit on a silent session bus.
  if (const auto cause = keyseq::ui::NoWindowCause()) {
    std::fprintf(stderr, "keyseq: %s\n", cause->c_str());
    return 1;
  }
  // Before any thread is started, so that none takes a stop signal.
  keyseq::ui::CatchStopSignalsForWindow();
  keyseq::ui::LeaveSilentSessionBus();
  keyseq::ui::SetWaylandDefaults();
  int qt_argc = 1;  // the program's name: Qt takes no options of its own
  keyseq::ui::Application application(qt_argc, argv);
  const auto form = ShowMainForm(application);
  const keyseq::ui::StopSignalClose stop_signals(
      *form, [] { return TForm1::Running(); }, [] { Form1->Button2Click(); });
  const int status = application.exec();
  // A stop signal ended the loop: the program ends by it.
  keyseq::DieOfReceivedStopSignal();
  return status;
}

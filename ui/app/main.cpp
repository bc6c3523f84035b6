#include "platform/standard_descriptors.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/app/command_line.h"
#include "ui/desktop/session_bus_check.h"
#include "ui/desktop/wayland_window.h"

int main(int argc, char* argv[]) {
  // Before the display connection is made, so it cannot become stderr.
  if (!keyseq::OpenClosedStandardDescriptors()) return 1;
  // --help, --version, a folder to work in; ends here when Qt need not start.
  if (const auto status = keyseq::ui::TakeCommandLine(argc, argv))
    return *status;
  keyseq::ui::LeaveSilentSessionBus();
  keyseq::ui::SetWaylandDefaults();
  int qt_argc = 1;  // the program's name: Qt takes no options of its own
  keyseq::ui::Application application(qt_argc, argv);
  const auto form = ShowMainForm(application);
  return application.exec();
}

// Runs the window's Qt tests in one Application, as keyseq runs its window.

#include <QTest>
#include <QtGlobal>

#include "ui/Unit1_test.h"
#include "ui/application.h"
#include "ui/application_test.h"
#include "ui/command_line_test.h"

int main(int argc, char* argv[]) {
  // The tests need no display; CTest sets the same.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  keyseq::ui::Application application(argc, argv);
  int status = 0;
  {
    ApplicationTest test;
    status |= QTest::qExec(&test, argc, argv);
  }
  {
    CommandLineTest test;
    status |= QTest::qExec(&test, argc, argv);
  }
  {
    Unit1Test test;
    status |= QTest::qExec(&test, argc, argv);
  }
  return status;
}

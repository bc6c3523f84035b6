// Runs the window's Qt tests in one Application, as keyseq runs its window,
// but with every title shown at once and the error boxes recorded.
//
//   ui_tests [QTest options]              every test function
//   ui_tests [QTest options] FUNCTION...  only those (FUNCTION[:ROW] too)
//
// Each test object is given QTest's options and only the functions that are
// its own, and is left out when functions are named and none is its own.

#include <QByteArray>
#include <QTest>
#include <QtGlobal>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ui/Unit1_test.h"
#include "ui/accessibility_test.h"
#include "ui/application.h"
#include "ui/application_test.h"
#include "ui/command_line_test.h"
#include "ui/error_box_test.h"
#include "ui/event_servicing_test.h"
#include "ui/event_watch_test.h"
#include "ui/form_fixture.h"
#include "ui/locale_text_test.h"
#include "ui/screen_placement_test.h"
#include "ui/taskbar_progress_test.h"
#include "ui/title_pacer_test.h"

namespace {

// QTest's options that take the next argument as their value.
bool TakesValue(const char* option) {
  static const std::set<std::string> options = {
      "-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
      "-seed", "-platform"};
  return options.count(option) != 0;
}

bool HasFunction(const QObject& test, const char* argument) {
  QByteArray name(argument);
  const qsizetype row = name.indexOf(':');
  if (row >= 0) name.truncate(row);
  return test.metaObject()->indexOfMethod(name + "()") >= 0;
}

// Runs `test` with the options in `argv` and those of its functions that
// `argv` names, or all of them when it names none.
int Run(QObject& test, int argc, char** argv) {
  std::vector<char*> own{argv[0]};
  bool functions_named = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      own.push_back(argv[i]);
      if (TakesValue(argv[i]) && i + 1 < argc) own.push_back(argv[++i]);
      continue;
    }
    functions_named = true;
    if (HasFunction(test, argv[i])) own.push_back(argv[i]);
  }
  const bool has_own = std::any_of(own.begin() + 1, own.end(),
                                   [](const char* a) { return a[0] != '-'; });
  if (functions_named && !has_own) return 0;
  return QTest::qExec(&test, int(own.size()), own.data());
}

}  // namespace

int main(int argc, char* argv[]) {
  // The tests need no display; CTest sets the same.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The error box shows key lines as a UTF-8 locale decodes them, whatever
  // the machine's own locale is.
  qputenv("LC_ALL", "C.UTF-8");
  keyseq::ui::Application application(argc, argv,
                                      keyseq::ui::testing::TestApplicationSetup());
  int status = 0;
  {
    ApplicationTest test;
    status |= Run(test, argc, argv);
  }
  {
    LocaleTextTest test;
    status |= Run(test, argc, argv);
  }
  {
    CommandLineTest test;
    status |= Run(test, argc, argv);
  }
  {
    ErrorBoxTest test;
    status |= Run(test, argc, argv);
  }
  {
    ScreenPlacementTest test;
    status |= Run(test, argc, argv);
  }
  {
    AccessibilityTest test;
    status |= Run(test, argc, argv);
  }
  {
    EventWatchTest test;
    status |= Run(test, argc, argv);
  }
  {
    EventServicingTest test;
    status |= Run(test, argc, argv);
  }
  {
    TitlePacerTest test;
    status |= Run(test, argc, argv);
  }
  {
    TaskbarProgressTest test;
    status |= Run(test, argc, argv);
  }
  {
    Unit1Test test;
    status |= Run(test, argc, argv);
  }
  return status;
}

#ifndef KEYSEQ_TESTS_UI_HARNESS_UI_TEST_MAIN_H_
#define KEYSEQ_TESTS_UI_HARNESS_UI_TEST_MAIN_H_

// The main() of each window test executable (KEYSEQ_UI_TEST_MAIN).

#include <QTest>
#include <QtGlobal>

#include "tests/ui_harness/form_fixture.h"
#include "ui/app/application.h"

/// The main() of a window test class's executable, at the end of its .cpp:
/// the class's functions run in one Application, as keyseq runs its
/// window, but with every title shown at once and the error boxes recorded
/// (TestApplicationSetup()). Without a display Qt's offscreen platform is
/// taken, as CTest sets it. Key lines are shown as a UTF-8 locale decodes
/// them, whatever the machine's own locale is.
///
///   NAME_test [QTest options]              every test function
///   NAME_test [QTest options] FUNCTION...  only those (FUNCTION:ROW too)
#define KEYSEQ_UI_TEST_MAIN(TestClass)                            \
  int main(int argc, char* argv[]) {                              \
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {          \
      qputenv("QT_QPA_PLATFORM", "offscreen");                    \
    }                                                             \
    qputenv("LC_ALL", "C.UTF-8");                                 \
    keyseq::ui::Application application(                          \
        argc, argv, keyseq::ui::testing::TestApplicationSetup()); \
    TestClass test;                                               \
    return QTest::qExec(&test, argc, argv);                       \
  }

#endif  // KEYSEQ_TESTS_UI_HARNESS_UI_TEST_MAIN_H_

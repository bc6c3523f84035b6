#include <QAccessible>
#include <QObject>
#include <QTest>
#include <memory>

#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"

/// The main window as assistive technologies see it through Qt's
/// accessibility interfaces: a frame named by its title, with push buttons.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void formIsAFrameNamedByItsTitle();

 private:
  std::unique_ptr<TForm1, MainFormDeleter> form_;
};

namespace {

keyseq::ui::Application& App() { return keyseq::ui::Application::Instance(); }

}  // namespace

void AccessibilityTest::init() {
  form_ = ShowMainForm(App());
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void AccessibilityTest::cleanup() { form_.reset(); }

// Qt makes a plain top-level widget a filler; the form is a frame, named
// by its title, its buttons push buttons with their captions and a press
// action. (That its title changes are announced needs a platform with
// accessibility: the AT-SPI end-to-end test shows it.)
void AccessibilityTest::formIsAFrameNamedByItsTitle() {
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(Form1);
  QVERIFY(form != nullptr);
  QCOMPARE(form->role(), QAccessible::Window);  // a frame to AT-SPI
  QCOMPARE(form->text(QAccessible::Name), QStringLiteral("Form1"));
  for (QPushButton* button : {Form1->Button1, Form1->Button2}) {
    QAccessibleInterface* pushed =
        QAccessible::queryAccessibleInterface(button);
    QCOMPARE(pushed->role(), QAccessible::Button);
    QCOMPARE(pushed->text(QAccessible::Name), button->text());
    QVERIFY(pushed->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
  }
}

KEYSEQ_UI_TEST_MAIN(AccessibilityTest)

#include "accessibility_test.moc"

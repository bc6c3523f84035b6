#include "tests/ui_harness/form_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>

#include "tests/support/key_texts.h"

namespace keyseq::ui::testing {

void RecordingPresenter::Present(QMessageBox& box) {
  boxes.push_back({box.windowTitle(), box.text(), box.icon(),
                   box.standardButtons(), box.textFormat(), false,
                   Form1 != nullptr ? Form1->windowTitle() : QString()});
  if (on_box) on_box(box);
  // Pressed once the box's own event loop runs, as a user would.
  QTimer::singleShot(0, &box, [this, &box] {
    boxes.back().modal = QApplication::activeModalWidget() == &box;
    box.button(QMessageBox::Ok)->click();
  });
  box.exec();
}

RecordingPresenter& Boxes() {
  static RecordingPresenter presenter;
  return presenter;
}

ApplicationSetup TestApplicationSetup() {
  ApplicationSetup setup;
  setup.error_boxes = &Boxes();
  setup.title_interval = std::chrono::nanoseconds::zero();
  return setup;
}

void FormFixture::SetUp() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  previous_directory_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(scratch_->path()));
  Boxes().boxes.clear();
  Boxes().on_box = nullptr;
  form_ = ShowMainForm(App());
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void FormFixture::TearDown() {
  Boxes().on_box = nullptr;
  form_.reset();
  QDir::setCurrent(previous_directory_);
  scratch_.reset();
}

keyseq::ui::Application& App() { return keyseq::ui::Application::Instance(); }

QByteArray IdentityKey() {
  return QByteArray::fromStdString(keyseq::testing::IdentityKeyText());
}

QByteArray ExpectedFile(int n) {
  return QByteArray::fromStdString(keyseq::testing::ExpectedSequenceFile(n));
}

QString FileName(int n) { return QString::number(n) + QStringLiteral(".TXT"); }

void WriteFile(const QString& name, const QByteArray& content) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(content), content.size());
}

QByteArray ReadFile(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read>");
  return file.readAll();
}

void VerifyFilesUpTo(int last) {
  for (int n = 0; n <= last; ++n) {
    QVERIFY2(ReadFile(FileName(n)) == ExpectedFile(n), qPrintable(FileName(n)));
  }
  QVERIFY2(!QFileInfo(FileName(last + 1)).isFile(),
           qPrintable(FileName(last + 1)));
}

void VerifyLastFile(int last) {
  QVERIFY2(ReadFile(FileName(last)) == ExpectedFile(last),
           qPrintable(FileName(last)));
  QVERIFY2(!QFileInfo(FileName(last + 1)).isFile(),
           qPrintable(FileName(last + 1)));
}

void PostClick(QAbstractButton* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PostClose(QWidget* form) {
  QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
}

void OnTitle(const std::function<void(const QString&)>& on_title) {
  QObject::connect(Form1, &QWidget::windowTitleChanged, Form1, on_title);
}

void StopAtFile(int n) {
  OnTitle([n](const QString& title) {
    if (title == QString::number(n)) PostClick(Form1->Button2);
  });
}

int ExecUntilExit(const std::function<void()>& first) {
  bool gave_up = false;
  QTimer::singleShot(0, Form1, first);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&gave_up] {
    gave_up = true;
    StopRequested = true;
    QCoreApplication::exit(-1);
  });
  watchdog.start(60000);
  const int result = App().exec();
  return gave_up ? -1 : result;
}

}  // namespace keyseq::ui::testing

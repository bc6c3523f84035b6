#ifndef KEYSEQ_TESTS_UI_HARNESS_FORM_FIXTURE_H_
#define KEYSEQ_TESTS_UI_HARNESS_FORM_FIXTURE_H_

// Test support for the window's tests: a fresh Form1 shown in an empty
// scratch folder, the error boxes shown meanwhile, and the helpers the tests
// act and check with.

#include <QAbstractButton>
#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/app/error_box.h"

namespace keyseq::ui::testing {

/// What an error box showed.
struct Box {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat text_format;
  // True when the box, shown modally, was still open for OK to be pressed.
  bool modal;
  // Form1's title when the box was shown (empty without a Form1).
  QString form_title;
};

/// The error box presenter of the window tests' application: records each
/// box, lets the test act on it (`on_box`, which may throw), then shows it
/// and presses OK once its own loop runs, as a user would.
class RecordingPresenter final : public ErrorBoxPresenter {
 public:
  void Present(QMessageBox& box) override;

  std::vector<Box> boxes;
  std::function<void(QMessageBox& box)> on_box;
};

/// The presenter the tests' application shows its boxes with.
RecordingPresenter& Boxes();

/// The application of the window tests, as KEYSEQ_UI_TEST_MAIN makes it: every
/// title reaches the window at once, so that a test can act at any file,
/// and boxes go to Boxes().
ApplicationSetup TestApplicationSetup();

/// Each test of a window test class in a fresh Form1, shown, in a fresh
/// empty working directory, with no box recorded yet.
class FormFixture {
 public:
  /// From the test class's init().
  void SetUp();
  /// From its cleanup().
  void TearDown();

  /// The scratch folder, the working directory during the test.
  const QTemporaryDir& Scratch() const { return *scratch_; }

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  QString previous_directory_;
  std::unique_ptr<TForm1, MainFormDeleter> form_;
};

keyseq::ui::Application& App();

/// The key file with the values 0 to 255 in order, one per line.
QByteArray IdentityKey();
/// Sequence file n as a run over the identity key writes it.
QByteArray ExpectedFile(int n);
QString FileName(int n);
void WriteFile(const QString& name, const QByteArray& content);
/// The file's content, or "<cannot read>".
QByteArray ReadFile(const QString& name);

/// Checks that sequence files 0 to `last` are complete and that no file
/// follows them.
void VerifyFilesUpTo(int last);
/// Checks that sequence file `last` is complete and that no file follows it.
void VerifyLastFile(int last);

/// Queues a left click on `button`, as the window system delivers one: it
/// is dispatched at the next event servicing.
void PostClick(QAbstractButton* button);
/// Queues a close request to `form`'s window, as its close box makes one.
void PostClose(QWidget* form);
/// Calls `on_title` with each title the form is given, while it lives.
void OnTitle(const std::function<void(const QString&)>& on_title);
/// A STOP posted while file `n` is built.
void StopAtFile(int n);

/// Runs the event loop until the program is told to exit, with `first`
/// called from it; gives up, ending any run, after a time no test needs.
/// Returns exec()'s result, or -1 on giving up.
int ExecUntilExit(const std::function<void()>& first);

}  // namespace keyseq::ui::testing

#endif  // KEYSEQ_TESTS_UI_HARNESS_FORM_FIXTURE_H_

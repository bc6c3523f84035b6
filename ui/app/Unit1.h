#ifndef KEYSEQ_UI_APP_UNIT1_H_
#define KEYSEQ_UI_APP_UNIT1_H_

// The main window: the form TForm1 and the run host it lends (FormRunHost).

#include <QWidget>
#include <cstdint>
#include <memory>

#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/line_buffer.h"
#include "ui_Unit1.h"

namespace keyseq::ui {
class Application;
class TaskbarProgress;
class TitlePacer;
}  // namespace keyseq::ui

/// The main window, built from its form description (Unit1.ui): the hidden
/// Memo1 whose lines the run builds its files in, START (Button1) and STOP
/// (Button2). Clicks reach the handlers through the application's dispatch,
/// which shows an error that ends a handler.
class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  /// START: one generation run in this window. Returns when the run ends;
  /// an error that ends it is thrown on. A press while a run is in progress
  /// is ignored, so no file gets lines from two runs and STOP still ends
  /// the run in progress.
  void Button1Click();

  /// STOP: sets StopRequested, nothing else.
  void Button2Click();

  /// True from the start of a run in Button1Click to its end, before an
  /// error that ended it is shown.
  static bool Running();
};

/// What a run borrows from a form: the lines of its Memo1, its caption as
/// the title (set through `titles`), and the application's event
/// servicing. It also tells `taskbar` how far the run is.
class FormRunHost final : public keyseq::RunHost {
 public:
  FormRunHost(TForm1& form, keyseq::ui::TitlePacer& titles,
              keyseq::ui::TaskbarProgress& taskbar);

  keyseq::LineBuffer& Lines() override;
  /// The title becomes the decimal text of `SequenceNumber`; the task bar
  /// shows the files before it as written.
  void BeginFile(std::int32_t SequenceNumber, std::int32_t file_count) override;
  void ProcessMessages() override;

  /// One generation run with this host, on KeyTable and StopRequested, as
  /// Button1Click makes it: the task bar shows from its start, and EndRun
  /// comes when it ends, however it ends, before an error goes on.
  void Run();

  /// The run has ended, by completing (`completed`: its last file is
  /// written) or by an error: the title shows the last file's number at
  /// once and the task bar hides its progress.
  void EndRun(bool completed);

 private:
  TForm1& form_;
  keyseq::ui::TitlePacer& titles_;
  keyseq::ui::TaskbarProgress& taskbar_;
  // The file being built and the run's file count, from the last
  // BeginFile; -1 and 0 before the first.
  std::int32_t file_begun_ = -1;
  std::int32_t file_count_ = 0;
};

/// Destroys a form made by ShowMainForm, and makes Form1 null again.
struct MainFormDeleter {
  void operator()(TForm1* form) const;
};

/// Makes Form1, makes it `application`'s main window, gives it what the
/// shown window does for the desktop (ui/desktop/) and shows it, as the
/// program starts. Form1 lives as long as the form returned.
std::unique_ptr<TForm1, MainFormDeleter> ShowMainForm(
    keyseq::ui::Application& application);

/// The main window; ShowMainForm makes it.
extern TForm1* Form1;
/// The entries of the last key table loaded; zero before the first run.
extern keyseq::KeyTableEntries KeyTable;
/// Set by STOP, cleared when a run starts, read by the run after each file.
extern bool StopRequested;

#endif  // KEYSEQ_UI_APP_UNIT1_H_

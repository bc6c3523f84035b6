#ifndef KEYSEQ_UI_UNIT1_H_
#define KEYSEQ_UI_UNIT1_H_

#include <QWidget>
#include <string_view>

#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/line_buffer.h"
#include "ui_Unit1.h"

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
};

/// What a run borrows from a form: the lines of its Memo1, its caption as
/// the title, and the application's event servicing. It also tells the
/// task bar how far the run is.
class FormRunHost final : public keyseq::RunHost {
 public:
  explicit FormRunHost(TForm1& form) : form_(form) {}

  keyseq::LineBuffer& Lines() override;
  void SetTitle(std::string_view title) override;
  void ProcessMessages() override;

  /// The run has ended, by completing (`completed`: its last file is
  /// written) or by an error: the title shows the last file's number at
  /// once and the task bar hides its progress.
  void EndRun(bool completed);

 private:
  TForm1& form_;
  // Files the run has begun: each begins with its title.
  int files_begun_ = 0;
};

/// The main window; main() makes it.
extern TForm1* Form1;
/// The entries of the last key table loaded; zero before the first run.
extern keyseq::KeyTableEntries KeyTable;
/// Set by STOP, cleared when a run starts, read by the run after each file.
extern bool StopRequested;

#endif  // KEYSEQ_UI_UNIT1_H_

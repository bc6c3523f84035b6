#include "ui/app/Unit1.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>

#include "platform/conversions.h"
#include "ui/app/application.h"
#include "ui/desktop/accessibility.h"
#include "ui/desktop/frame_fit.h"
#include "ui/desktop/screen_placement.h"
#include "ui/desktop/taskbar_progress.h"
#include "ui/desktop/title_echo.h"
#include "ui/desktop/title_pacer.h"
#include "ui/desktop/wayland_window.h"
#include "ui/events/event_servicing.h"

TForm1* Form1 = nullptr;
keyseq::KeyTableEntries KeyTable{};
bool StopRequested = false;

namespace {

// The form's place on the screen: the form description holds it, but uic
// applies only the size of a top-level form. Where the form would not fit
// on the screen there, it goes the least distance that makes it fit.
constexpr int kFormLeft = 433;
constexpr int kFormTop = 539;

// The form's font is 11 pixels high, which the form description cannot
// say; the family falls back to the system's sans where it is missing.
constexpr int kFontPixelSize = 11;

// True from the start of a run in Button1Click to its end.
bool RunInProgress = false;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  QFont form_font = font();
  form_font.setPixelSize(kFontPixelSize);
  form_font.setStyleHint(QFont::SansSerif);
  setFont(form_font);
  // The size is the frame's outer size once the application has fitted it.
  move(keyseq::ui::PlaceOnScreen(QRect(QPoint(kFormLeft, kFormTop), size()),
                                 keyseq::ui::CurrentScreens())
           .topLeft());
  keyseq::ui::ConnectClick(Button1, this, &TForm1::Button1Click);
  keyseq::ui::ConnectClick(Button2, this, &TForm1::Button2Click);
}

void TForm1::Button1Click() {
  if (RunInProgress) return;
  RunInProgress = true;
  struct EndOfRun {
    ~EndOfRun() { RunInProgress = false; }
  } end_of_run;
  keyseq::ui::Application& application = keyseq::ui::Application::Instance();
  FormRunHost host(*this, application.Titles(), application.Taskbar());
  host.Run();
}

void TForm1::Button2Click() { StopRequested = true; }

bool TForm1::Running() { return RunInProgress; }

FormRunHost::FormRunHost(TForm1& form, keyseq::ui::TitlePacer& titles,
                         keyseq::ui::TaskbarProgress& taskbar)
    : form_(form), titles_(titles), taskbar_(taskbar) {}

keyseq::LineBuffer& FormRunHost::Lines() { return form_.Memo1->Lines(); }

void FormRunHost::BeginFile(std::int32_t SequenceNumber,
                            std::int32_t file_count) {
  titles_.SetWindowTitle(form_, keyseq::DecimalText(SequenceNumber).view());
  taskbar_.Report(SequenceNumber, file_count);
  file_begun_ = SequenceNumber;
  file_count_ = file_count;
}

void FormRunHost::ProcessMessages() {
  keyseq::ui::EventServicing::ProcessMessages();
}

void FormRunHost::Run() {
  // Also on an error, before its box is shown.
  struct EndOfRun {
    FormRunHost& host;
    bool completed = false;
    ~EndOfRun() { host.EndRun(completed); }
  } end_of_run{*this};
  taskbar_.Begin();
  keyseq::GenerationRun(*this, KeyTable, StopRequested);
  end_of_run.completed = true;
}

void FormRunHost::EndRun(bool completed) {
  titles_.Flush();
  // Every file begun is written when the run completed; else all but the
  // last one begun.
  const std::int32_t written =
      completed ? file_begun_ + 1 : std::max(0, file_begun_);
  taskbar_.End(written, file_count_);
}

void MainFormDeleter::operator()(TForm1* form) const {
  if (Form1 == form) Form1 = nullptr;
  delete form;
}

std::unique_ptr<TForm1, MainFormDeleter> ShowMainForm(
    keyseq::ui::Application& application) {
  std::unique_ptr<TForm1, MainFormDeleter> form(new TForm1);
  Form1 = form.get();
  application.SetMainForm(Form1);
  // What the shown window does for the desktop: its title also above
  // START, the frame at the form's outer size, a frame named by its title
  // for screen readers, and under Wayland a title bar that follows the
  // title.
  keyseq::ui::EchoTitleInWindow(*Form1);
  keyseq::ui::FitFrameToOuterSize(*Form1);
  keyseq::ui::MakeFrameForScreenReaders(*Form1);
  keyseq::ui::RedrawTitleBarWithTitle(*Form1);
  Form1->show();
  return form;
}

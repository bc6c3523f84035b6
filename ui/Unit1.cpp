#include "ui/Unit1.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>

#include "ui/application.h"
#include "ui/screen_placement.h"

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
  FormRunHost host(*this);
  // Also on an error, before its box is shown.
  struct EndOfRun {
    FormRunHost& host;
    bool completed = false;
    ~EndOfRun() {
      host.EndRun(completed);
      RunInProgress = false;
    }
  } end_of_run{host};
  keyseq::ui::Application::Instance().Taskbar().Begin();
  keyseq::GenerationRun(host, KeyTable, StopRequested);
  end_of_run.completed = true;
}

void TForm1::Button2Click() { StopRequested = true; }

keyseq::LineBuffer& FormRunHost::Lines() { return form_.Memo1->Lines(); }

void FormRunHost::SetTitle(std::string_view title) {
  keyseq::ui::Application& application = keyseq::ui::Application::Instance();
  application.SetWindowTitle(form_, title);
  application.Taskbar().Report(files_begun_);
  ++files_begun_;
}

void FormRunHost::EndRun(bool completed) {
  keyseq::ui::Application& application = keyseq::ui::Application::Instance();
  application.FlushWindowTitle();
  application.Taskbar().End(completed ? files_begun_
                                      : std::max(0, files_begun_ - 1));
}

void FormRunHost::ProcessMessages() {
  keyseq::ui::Application::ProcessMessages();
}

#ifndef KEYSEQ_WIN_UNIT1_H_
#define KEYSEQ_WIN_UNIT1_H_

// The Win32 main window: the form TForm1, its Memo1 and its run host.

#include <windows.h>

#include <cstdint>

#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/line_buffer.h"
#include "win/taskbar_progress.h"

/// The form's multi-line text box, reduced to what keyseq uses of it: its
/// line list, kept in a keyseq::LineBuffer. The box itself is a hidden
/// edit control that is never shown; nothing paints the lines.
struct TMemo {
  HWND Handle = nullptr;
  keyseq::LineBuffer Lines;
};

/// The main window as its form describes it: outer 119 by 124 at 433,539
/// (moved onto the work area where it does not fit there), caption "Form1",
/// the button face as background, "MS Sans Serif" 8 points, sizeable with
/// minimise and maximise boxes; all sizes scaled by the monitor's pixels
/// per inch against 96; the hidden Memo1, START (Button1) at 16,16
/// 73 by 25 and STOP (Button2) at 16,56 75 by 25. Clicks reach the handlers
/// through the application's dispatch, which shows an error that ends one.
/// The caption is also drawn in a strip along the top of the client area,
/// above START (16,0 to the right edge, 16 high): at 119 pixels the title
/// bar's icon and boxes leave its text little or no room.
class TForm1 {
 public:
  TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  ~TForm1();

  /// START: one generation run in this window. Returns when the run ends;
  /// an error that ends it is thrown on. A press while a run is in progress
  /// is ignored, so no file gets lines from two runs and STOP still ends
  /// the run in progress.
  void Button1Click();

  /// STOP: sets StopRequested, nothing else.
  void Button2Click();

  /// Shows the window, as the application's start does.
  void Show();

  /// True from the start of a run in Button1Click to its end.
  bool Running() const { return running_; }

  HWND Handle = nullptr;
  TMemo Memo1;
  HWND Button1 = nullptr;
  HWND Button2 = nullptr;
  keyseq::win::TaskbarProgress Taskbar;

 private:
  // Sizes the buttons and the font for `dpi` pixels per inch.
  void ScaleTo(UINT dpi);

  // The strip that shows the caption above START, in client coordinates.
  RECT TitleStripBounds() const;
  // Draws the caption into the strip; the class brush has filled it.
  void PaintTitleStrip(HDC dc) const;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message,
                                          WPARAM wparam, LPARAM lparam);
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  bool running_ = false;
};

/// What a run borrows from a form: the lines of its Memo1, its caption as
/// the title, and the application's event servicing. It also tells the
/// task bar how far the run is.
class FormRunHost final : public keyseq::RunHost {
 public:
  explicit FormRunHost(TForm1& form) : form_(form) {}

  keyseq::LineBuffer& Lines() override { return form_.Memo1.Lines; }
  void BeginFile(std::int32_t SequenceNumber, std::int32_t file_count) override;
  void ProcessMessages() override;

  /// The run has ended, by completing (`completed`: its last file is
  /// written) or by an error: the title shows the last file's number at
  /// once and the task bar's bar goes.
  void EndRun(bool completed);

 private:
  // File `SequenceNumber` of `file_count` has begun: the title shows its
  // number, and the task bar the files written before it.
  void ShowFileBegun(std::int32_t SequenceNumber, std::int32_t file_count);

  TForm1& form_;
};

/// The stop of a console (platform/stop_signals.h) as STOP and a close of
/// the form at `window`, posted to it from the console's handler thread;
/// a stop that came before TakeStopsAt is posted by it.
void PostStopToForm();
void TakeStopsAt(HWND window);

/// The main window; main() makes it.
extern TForm1* Form1;
/// The entries of the last key table loaded; zero before the first run.
extern keyseq::KeyTableEntries KeyTable;
/// Set by STOP, cleared when a run starts, read by the run after each file.
extern bool StopRequested;

#endif  // KEYSEQ_WIN_UNIT1_H_

#ifndef KEYSEQ_UI_APP_STOP_SIGNAL_CLOSE_H_
#define KEYSEQ_UI_APP_STOP_SIGNAL_CLOSE_H_

// A stop signal (SIGINT, SIGTERM, SIGHUP) as STOP and a close of the main
// window, with keyseq-cli's meaning (platform/stop_signals.h).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace keyseq::ui {

/// Starts taking the stop signals for the window; call before anything
/// starts a thread (before the application object is made). Until a
/// StopSignalClose lives, a stop signal is noted and waits for it.
void CatchStopSignalsForWindow();

/// While it lives, the first stop signal is taken on the main thread.
/// While `running` says a run is in progress, it is `stop` (the form's
/// STOP) and then a close request to `form`: the run stops after the file
/// it is building and the program ends when it has returned, by that
/// signal (DieOfReceivedStopSignal, once the event loop has returned).
/// Otherwise the program ends by the signal at once, whatever it shows (an
/// error box too). A signal that came before it was made is taken as it
/// is made. A program that does not get to its end within the stop's
/// grace, and a second signal, are ended from the signal's thread.
class StopSignalClose final : public QObject {
 public:
  StopSignalClose(QWidget& form, std::function<bool()> running,
                  std::function<void()> stop);
  ~StopSignalClose() override;

  StopSignalClose(const StopSignalClose&) = delete;
  StopSignalClose& operator=(const StopSignalClose&) = delete;

  /// The event the signal's thread posts to the living StopSignalClose.
  static int EventType();

 protected:
  bool event(QEvent* event) override;

 private:
  QPointer<QWidget> form_;
  std::function<bool()> running_;
  std::function<void()> stop_;
  bool taken_ = false;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_STOP_SIGNAL_CLOSE_H_

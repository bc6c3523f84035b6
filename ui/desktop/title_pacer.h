#ifndef KEYSEQ_UI_DESKTOP_TITLE_PACER_H_
#define KEYSEQ_UI_DESKTOP_TITLE_PACER_H_

// The title's pacing: a window's title reaches the window system at most
// once an interval, the last one given always.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <string_view>

namespace keyseq::ui {

/// Sets window titles at a pace the window system keeps up with, and keeps
/// the memory that its client library spends on title changes bounded.
class TitlePacer final : public QObject {
 public:
  /// How often at most a title reaches the window system during a run: as
  /// often as a display shows it. A window manager redraws the frame for
  /// each change, and one flooded with them falls behind and holds back the
  /// user's clicks.
  static constexpr std::chrono::nanoseconds kTitleInterval{16'666'667};

  /// Shows a title at most once `interval`; zero shows each at once.
  explicit TitlePacer(std::chrono::nanoseconds interval);

  /// Makes `title`, Latin-1 text, the title of `window`. The window system
  /// sees it at once when the last title it saw is older than the interval,
  /// otherwise when the interval has passed (at a later servicing), unless
  /// a newer title has replaced it by then; Flush() shows it at once. A
  /// title held back costs no allocation.
  void SetWindowTitle(QWidget& window, std::string_view title);

  /// Shows the title waiting for its interval now, if there is one.
  void Flush();

 private:
  // Shows the waiting title, if any.
  void ShowWaitingTitle();

  const std::chrono::nanoseconds interval_;
  QTimer timer_;
  QPointer<QWidget> window_;
  std::string waiting_title_;
  bool title_waiting_ = false;
  std::chrono::steady_clock::time_point shown_at_;
  unsigned changes_ = 0;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_TITLE_PACER_H_

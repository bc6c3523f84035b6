#ifndef KEYSEQ_WIN_APPLICATION_H_
#define KEYSEQ_WIN_APPLICATION_H_

// keyseq.exe's application object: event loop and servicing, titles, dispatch.

#include <windows.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace keyseq::win {

/// The program's application object on Windows: the application title,
/// the event loop and event servicing, the window title's pacing, and the
/// dispatch of the window's click handlers, which shows the error that ends
/// a handler in the error box and lets no exception into the system's
/// window procedure. Closing the main window ends the program: at once when
/// no handler is running, otherwise once the outermost handler returns.
class Application {
 public:
  /// How often at most a title reaches the window system during a run: as
  /// often as a display shows it.
  static constexpr std::chrono::nanoseconds kTitleInterval{16'666'667};

  /// How long at most the servicing goes without looking at the message
  /// queue. A look is a call into the kernel on Windows and a round trip
  /// to the Wine server under Wine, a thousand times a line's work, while
  /// the clock that paces it is read in user mode; so an event that
  /// arrives during a run is dispatched at the latest by the first
  /// servicing this long after it arrived.
  static constexpr std::chrono::nanoseconds kQueueLookInterval{1'000'000};

  using Clock = std::chrono::steady_clock;

  /// The one application; made by main().
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  static Application& Instance();

  /// The application title of the executable at `program_path`: its file
  /// name without folder and without everything from its first full stop
  /// on, every character after the first in lower case.
  static std::wstring TitleOf(std::wstring_view program_path);

  /// This program's title: the caption of its error boxes.
  const std::wstring& Title() const { return title_; }

  /// Makes `window` the main window, whose close request ends the program.
  void SetMainWindow(HWND window) { main_window_ = window; }

  /// Runs the event loop until the main window is gone; returns the exit
  /// status.
  int Run();

  /// The run's event servicing, at the clock's time: ProcessMessagesAt(
  /// Clock::now()).
  void ProcessMessages();

  /// The servicing at time `now` (never earlier than the last one's): when
  /// the last look at the queue is kQueueLookInterval or longer ago, looks
  /// at it and dispatches every message waiting, returning without waiting
  /// for new ones; otherwise returns at once. The first servicing looks.
  void ProcessMessagesAt(Clock::time_point now);

  /// Makes `title`, ANSI code page text, the main window's title. The
  /// window system sees it at once when the last title it saw is older
  /// than the title interval, otherwise at the first servicing after the
  /// interval, unless a newer title has replaced it by then.
  void SetWindowTitle(std::string_view title);

  /// Shows the title waiting for its interval now, if there is one.
  void FlushWindowTitle();

  /// Runs `handler` as the dispatch of one user event. An exception that
  /// ends it is shown in the error box and goes no further.
  void Dispatch(const std::function<void()>& handler);

  /// A close request for the main window: ends the program at once when no
  /// handler runs, else notes it for when the outermost one returns.
  void RequestClose();

  /// True while a handler dispatched by Dispatch has not returned.
  bool HandlerRunning() const { return dispatch_depth_ > 0; }

  /// The session is to end (WM_QUERYENDSESSION): a close request, and
  /// while a handler runs, its servicing leaves the queue alone until the
  /// outermost one returns, so that WM_ENDSESSION, which may be followed by
  /// the process's end at any moment, is not taken during a run that has
  /// yet to write the file it builds.
  void SessionEnding();

 private:
  // Hands `message` to its window, through the dialog manager so that the
  // keyboard moves the focus between the buttons.
  void DispatchOne(MSG& message);
  void ShowWaitingTitle(Clock::time_point now);

  std::wstring title_;
  HWND main_window_ = nullptr;
  int dispatch_depth_ = 0;
  bool close_requested_ = false;
  bool queue_held_ = false;
  std::string waiting_title_;
  bool title_waiting_ = false;
  Clock::time_point title_shown_at_{};
  bool looked_ = false;
  Clock::time_point looked_at_{};
};

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_APPLICATION_H_

#ifndef KEYSEQ_CLI_PROGRESS_H_
#define KEYSEQ_CLI_PROGRESS_H_

// keyseq-cli's progress line: files done, rate and time left, redrawn in place.

#include <chrono>
#include <cstdint>
#include <string>

namespace keyseq::cli {

/// The progress line a terminal shows during a run: files done, the rate and
/// the time left. It is redrawn in place at most ten times a second.
///
/// It fits in one column less than the terminal is wide, read anew at each
/// drawing, so it never wraps: the fields that do not fit are left off from
/// the end, and a first field too wide is cut. It is not drawn while the
/// process is in the background of its terminal (a job put there with Ctrl-Z
/// and bg). A terminal that takes escape sequences has the line's rest erased
/// with one; one that does not is drawn on through the console's own calls
/// where it has them (DrawTerminalLine: a Windows console without virtual
/// terminal sequences), else (TERM dumb or unset) the line is redrawn after a
/// carriage return alone and padded with spaces over the longer line before.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  /// `fd` is the terminal's descriptor; `escapes` tells whether the
  /// terminal takes escape sequences.
  ProgressLine(int fd, Clock::time_point start, bool escapes);

  /// Whether a terminal of type `term` (TERM's value, or null when it is
  /// unset) takes escape sequences: all but "dumb" and the unset or empty
  /// type do.
  static bool TakesEscapes(const char* term);

  /// Notes that `done` of `total` files are finished, redrawing if the
  /// last drawing is at least 100 ms old.
  void Update(std::int32_t done, std::int32_t total, Clock::time_point now);

  /// Removes the line from the terminal, if it was drawn.
  void Clear();

  /// The line's text for `done` files after `elapsed`.
  static std::string Format(std::int32_t done, std::int32_t total,
                            Clock::duration elapsed);

 private:
  // The columns the line may take: one less than the terminal's width.
  std::size_t Room() const;
  // True unless the terminal's foreground is another process group.
  bool InForeground() const;

  int fd_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool escapes_;
  // The length of the line on the terminal; 0 when nothing is drawn.
  std::size_t drawn_size_ = 0;
  // True once the first drawing was due; later ones follow every 100 ms.
  bool redrawing_ = false;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_PROGRESS_H_

#ifndef KEYSEQ_CLI_PROGRESS_H_
#define KEYSEQ_CLI_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace keyseq::cli {

/// The progress line a terminal shows during a run: files done, the rate and
/// the time left. It is redrawn at most ten times a second, in place.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  /// `fd` is the terminal's descriptor; `total` the number of files.
  ProgressLine(int fd, std::int32_t total, Clock::time_point start);

  /// Notes that `done` files are finished, redrawing if the last drawing
  /// is at least 100 ms old.
  void Update(std::int32_t done, Clock::time_point now);

  /// Removes the line from the terminal, if it was drawn.
  void Clear();

  /// The line's text for `done` files after `elapsed`.
  static std::string Format(std::int32_t done, std::int32_t total,
                            Clock::duration elapsed);

 private:
  int fd_;
  std::int32_t total_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool drawn_ = false;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_PROGRESS_H_

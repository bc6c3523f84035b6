#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace keyseq::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a progress line is not worth an error
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ProgressLine::ProgressLine(int fd, std::int32_t total, Clock::time_point start)
    : fd_(fd), total_(total), start_(start), last_draw_(start) {}

void ProgressLine::Update(std::int32_t done, Clock::time_point now) {
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  if (!drawn_ && now - start_ < kRedrawInterval) return;
  last_draw_ = now;
  drawn_ = true;
  WriteAll(fd_, "\r" + Format(done, total_, now - start_) + "\x1b[K");
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  WriteAll(fd_, "\r\x1b[K");
  drawn_ = false;
}

std::string ProgressLine::Format(std::int32_t done, std::int32_t total,
                                 Clock::duration elapsed) {
  double seconds = std::chrono::duration<double>(elapsed).count();
  double rate = seconds > 0 ? done / seconds : 0;
  char text[128];
  if (rate > 0) {
    long left = static_cast<long>((total - done) / rate + 0.5);
    std::snprintf(text, sizeof text, "%d of %d files, %.0f files/s, %ld:%02ld left",
                  done, total, rate, left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "%d of %d files", done, total);
  }
  return text;
}

}  // namespace keyseq::cli

#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/descriptor_writer.h"
#include "cli/terminal.h"

namespace keyseq::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The width assumed when the terminal does not tell its own.
constexpr std::size_t kDefaultColumns = 80;

}  // namespace

ProgressLine::ProgressLine(int fd, Clock::time_point start, bool escapes)
    : fd_(fd), start_(start), last_draw_(start), escapes_(escapes) {}

bool ProgressLine::TakesEscapes(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void ProgressLine::Update(std::int32_t done, std::int32_t total,
                          Clock::time_point now) {
  if (redrawing_ && now - last_draw_ < kRedrawInterval) return;
  if (!redrawing_ && now - start_ < kRedrawInterval) return;
  last_draw_ = now;
  redrawing_ = true;
  if (!InForeground()) return;
  const std::size_t room = Room();
  if (room == 0) return;
  std::string text = Format(done, total, now - start_);
  if (text.size() > room) {
    // Whole fields are dropped from the end before any is cut.
    const std::size_t field_end = text.rfind(", ", room);
    text.resize(field_end != std::string::npos ? field_end : room);
  }
  if (!escapes_ && DrawTerminalLine(fd_, text)) {
    drawn_size_ = text.size();
    return;
  }
  std::string line = "\r" + text;
  const std::size_t size = line.size() - 1;
  if (escapes_) {
    line += "\x1b[K";
  } else if (drawn_size_ > size) {
    line.append(std::min(drawn_size_, room) - size, ' ');
  }
  drawn_size_ = size;
  WriteAll(fd_, line);  // a progress line is not worth an error
}

void ProgressLine::Clear() {
  redrawing_ = false;
  if (drawn_size_ == 0 || !InForeground()) return;
  if (!escapes_ && DrawTerminalLine(fd_, {})) {
    drawn_size_ = 0;
    return;
  }
  if (escapes_) {
    WriteAll(fd_, "\r\x1b[K");
  } else {
    WriteAll(fd_,
             "\r" + std::string(std::min(drawn_size_, Room()), ' ') + "\r");
  }
  drawn_size_ = 0;
}

std::size_t ProgressLine::Room() const {
  std::size_t columns = kDefaultColumns;
  if (const std::size_t width = TerminalColumns(fd_); width > 0)
    columns = width;
  return columns - 1;
}

bool ProgressLine::InForeground() const { return InTerminalForeground(fd_); }

std::string ProgressLine::Format(std::int32_t done, std::int32_t total,
                                 Clock::duration elapsed) {
  double seconds = std::chrono::duration<double>(elapsed).count();
  double rate = seconds > 0 ? done / seconds : 0;
  char text[128];
  if (rate > 0) {
    long left = static_cast<long>((total - done) / rate + 0.5);
    std::snprintf(text, sizeof text,
                  "%d of %d files, %.0f files/s, %ld:%02ld left", done, total,
                  rate, left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "%d of %d files", done, total);
  }
  return text;
}

}  // namespace keyseq::cli

#include "platform/line_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace keyseq {

namespace {

// A buffer keeps at most this much room once cleared, so that a large
// loaded text does not stay with it for a whole run.
constexpr std::size_t kRetainedRoom = 64 * 1024;

// The room a buffer first takes for appending: more than a sequence file.
constexpr std::size_t kFirstRoom = 4096;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

LineBuffer::LineBuffer(FileSystem& file_system, std::size_t capacity)
    : file_system_(&file_system), capacity_(capacity) {}

void LineBuffer::Clear() {
  if (text_.size() > kRetainedRoom) std::string().swap(text_);
  size_ = 0;
  loaded_size_ = 0;
  saved_form_ = true;
  cursor_line_ = 0;
  cursor_start_ = 0;
}

void LineBuffer::LoadFromFile(const std::string& name) {
  Clear();
  try {
    file_system_->ReadFile(name, capacity_ + 1, text_);
  } catch (...) {
    Clear();
    throw;
  }
  if (text_.size() > capacity_) {
    Clear();
    throw CapacityError();
  }
  size_ = text_.size();
  loaded_size_ = size_;
  if (const void* nul = std::memchr(text_.data(), '\0', size_)) {
    size_ =
        static_cast<std::size_t>(static_cast<const char*>(nul) - text_.data());
  }
  saved_form_ = false;
}

std::size_t LineBuffer::LineEnd(std::size_t start) const {
  const char* p = text_.data() + start;
  const char* end = text_.data() + size_;
  while (p != end && !IsBreak(*p)) ++p;
  return static_cast<std::size_t>(p - text_.data());
}

std::size_t LineBuffer::NextLineStart(std::size_t end) const {
  if (text_[end] == '\r' && end + 1 < size_ && text_[end + 1] == '\n') {
    return end + 2;
  }
  return end + 1;
}

std::string_view LineBuffer::Line(std::size_t index) const {
  if (index < cursor_line_) {
    cursor_line_ = 0;
    cursor_start_ = 0;
  }
  while (cursor_line_ < index) {
    std::size_t end = LineEnd(cursor_start_);
    if (end == size_) return {};
    cursor_start_ = NextLineStart(end);
    ++cursor_line_;
  }
  return text().substr(cursor_start_, LineEnd(cursor_start_) - cursor_start_);
}

std::size_t LineBuffer::Count() const {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < size_) {
    std::size_t end = LineEnd(start);
    ++count;
    if (end == size_) break;
    start = NextLineStart(end);
  }
  return count;
}

void LineBuffer::AppendSlowly(std::string_view line) {
  // A loaded text may end without a line break; the new line needs one
  // before it. The cursor stays valid: nothing before the end moves.
  loaded_size_ = 0;
  const bool break_first = size_ != 0 && !IsBreak(text_[size_ - 1]);
  const std::size_t needed = size_ + line.size() + (break_first ? 4 : 2);
  if (needed > text_.size()) {
    text_.resize(std::max({needed, 2 * text_.size(), kFirstRoom}));
  }
  char* out = &text_[size_];
  if (break_first) {
    *out++ = '\r';
    *out++ = '\n';
  }
  for (char c : line) *out++ = c;
  *out++ = '\r';
  *out++ = '\n';
  size_ = needed;
}

void LineBuffer::SaveToFile(const std::string& name) const {
  if (saved_form_) {
    file_system_->WriteFile(name, text());
    return;
  }
  save_text_.clear();
  for (std::size_t i = 0, n = Count(); i < n; ++i) {
    std::string_view line = Line(i);
    save_text_.append(line.data(), line.size()).append("\r\n", 2);
  }
  file_system_->WriteFile(name, save_text_);
}

}  // namespace keyseq

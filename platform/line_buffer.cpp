#include "platform/line_buffer.h"

#include <cstring>

#include "platform/exceptions.h"

namespace keyseq {

namespace {

// A buffer keeps at most this much room once cleared, so that a large
// loaded text does not stay with it for a whole run.
constexpr std::size_t kRetainedRoom = 64 * 1024;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

LineBuffer::LineBuffer(FileSystem& file_system, std::size_t capacity)
    : file_system_(&file_system), capacity_(capacity) {}

void LineBuffer::Clear() {
  if (text_.capacity() > kRetainedRoom) {
    std::string().swap(text_);
  } else {
    text_.clear();
  }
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
  if (const void* nul = std::memchr(text_.data(), '\0', text_.size())) {
    text_.resize(static_cast<const char*>(nul) - text_.data());
  }
  saved_form_ = false;
}

std::size_t LineBuffer::LineEnd(std::size_t start) const {
  const char* p = text_.data() + start;
  const char* end = text_.data() + text_.size();
  while (p != end && !IsBreak(*p)) ++p;
  return static_cast<std::size_t>(p - text_.data());
}

std::size_t LineBuffer::NextLineStart(std::size_t end) const {
  if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') {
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
    if (end == text_.size()) return {};
    cursor_start_ = NextLineStart(end);
    ++cursor_line_;
  }
  std::size_t end = LineEnd(cursor_start_);
  return std::string_view(text_).substr(cursor_start_, end - cursor_start_);
}

std::size_t LineBuffer::Count() const {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text_.size()) {
    std::size_t end = LineEnd(start);
    ++count;
    if (end == text_.size()) break;
    start = NextLineStart(end);
  }
  return count;
}

void LineBuffer::Append(std::string_view line) {
  // A loaded text may end without a line break; the new line needs one
  // before it. The cursor stays valid: nothing before the end moves.
  if (!text_.empty() && !IsBreak(text_.back())) text_.append("\r\n", 2);
  text_.append(line.data(), line.size());
  text_.append("\r\n", 2);
}

void LineBuffer::SaveToFile(const std::string& name) const {
  if (saved_form_) {
    file_system_->WriteFile(name, text_);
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

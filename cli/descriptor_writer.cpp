/*
 * Gathers text as pieces in a fixed array and sends them together. Plain runs point into the
 * caller's bytes, escapes into the writer's own buffer, and Flush empties both at once. The first
 * failure sticks: later flushes send nothing, and Finish reports it.
 */
#include "cli/descriptor_writer.h"

#include <cerrno>
#include <cwchar>

#include "platform/shown_text.h"

namespace keyseq::cli {

DescriptorWriter& DescriptorWriter::Add(std::string_view text) {
  if (text.empty()) return *this;
  if (piece_count_ == kMaxPieces) Flush();
  pieces_[piece_count_++] = {text.data(), text.size()};
  return *this;
}

DescriptorWriter& DescriptorWriter::AddEscaped(std::string_view text) {
  std::mbstate_t state{};
  std::size_t start = 0;
  std::size_t i = 0;
  bool after_shown = false;  // the character before went as it is
  while (i < text.size()) {
    bool shown = false;
    const std::size_t length =
        NextShownCharacter(text.substr(i), state, after_shown, shown);
    after_shown = shown;
    if (!shown) {
      // The plain run before this character goes first, to keep the order.
      Add(text.substr(start, i - start));
      for (std::size_t k = i; k < i + length; ++k) {
        AddEscape(static_cast<unsigned char>(text[k]));
      }
      start = i + length;
    }
    i += length;
  }
  return Add(text.substr(start));
}

void DescriptorWriter::AddEscape(unsigned char byte) {
  // The flush has to come before `out` is taken, since it resets escapes_size_.
  if (piece_count_ == kMaxPieces ||
      escapes_size_ + kMaxEscapeSize > sizeof escapes_) {
    Flush();
  }
  char* out = escapes_ + escapes_size_;
  const std::size_t size = EscapeByte(byte, out);
  escapes_size_ += size;
  Piece* last = piece_count_ > 0 ? &pieces_[piece_count_ - 1] : nullptr;
  if (last != nullptr && last->data + last->size == out) {
    last->size += size;  // runs of escapes share one piece
  } else {
    pieces_[piece_count_++] = {out, size};
  }
}

void DescriptorWriter::Flush() {
  Piece* next = pieces_;
  std::size_t left = piece_count_;
  while (left > 0 && !failed_) {
    const long written = GatherWrite(fd_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_number_ = errno;
      break;
    }
    if (written == 0) {
      failed_ = true;
      error_number_ = EIO;
      break;
    }
    auto done = static_cast<std::size_t>(written);
    // With pieces of 3 and 5 bytes and 4 written, the first is dropped and the second resumes at
    // offset 1 with 4 left.
    while (left > 0 && done >= next->size) {
      done -= next->size;
      ++next;
      --left;
    }
    if (left > 0) {
      next->data += done;
      next->size -= done;
    }
  }
  piece_count_ = 0;
  escapes_size_ = 0;
}

bool DescriptorWriter::Finish() {
  Flush();
  // Set again from the saved value, as calls since the failed write may have changed errno.
  if (failed_) errno = error_number_;
  return !failed_;
}

bool WriteAll(int fd, std::string_view text) {
  return DescriptorWriter(fd).Add(text).Finish();
}

}  // namespace keyseq::cli

#include "cli/descriptor_writer.h"

#include <unistd.h>

#include <cerrno>

namespace keyseq::cli {

namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The escape of control byte `byte` into `out`; returns its length.
std::size_t Escape(unsigned char byte, char* out) {
  out[0] = '\\';
  switch (byte) {
    case '\t': out[1] = 't'; return 2;
    case '\n': out[1] = 'n'; return 2;
    case '\r': out[1] = 'r'; return 2;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      out[1] = 'x';
      out[2] = kHex[byte >> 4];
      out[3] = kHex[byte & 0xF];
      return 4;
    }
  }
}

}  // namespace

DescriptorWriter& DescriptorWriter::Add(std::string_view text) {
  if (text.empty()) return *this;
  if (piece_count_ == kMaxPieces) Flush();
  pieces_[piece_count_++] = {const_cast<char*>(text.data()), text.size()};
  return *this;
}

DescriptorWriter& DescriptorWriter::AddEscaped(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsControl(byte)) continue;
    Add(text.substr(start, i - start));
    start = i + 1;
    if (piece_count_ == kMaxPieces || escapes_size_ + 4 > sizeof escapes_) {
      Flush();
    }
    char* out = escapes_ + escapes_size_;
    const std::size_t size = Escape(byte, out);
    escapes_size_ += size;
    iovec* last = piece_count_ > 0 ? &pieces_[piece_count_ - 1] : nullptr;
    if (last != nullptr && static_cast<char*>(last->iov_base) + last->iov_len == out) {
      last->iov_len += size;  // runs of control bytes share one piece
    } else {
      pieces_[piece_count_++] = {out, size};
    }
  }
  return Add(text.substr(start));
}

void DescriptorWriter::Flush() {
  iovec* next = pieces_;
  std::size_t left = piece_count_;
  while (left > 0 && !failed_) {
    const ssize_t written = ::writev(fd_, next, static_cast<int>(left));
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
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  piece_count_ = 0;
  escapes_size_ = 0;
}

bool DescriptorWriter::Finish() {
  Flush();
  if (failed_) errno = error_number_;
  return !failed_;
}

bool WriteAll(int fd, std::string_view text) {
  return DescriptorWriter(fd).Add(text).Finish();
}

}  // namespace keyseq::cli

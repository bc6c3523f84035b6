#include "cli/descriptor_writer.h"


#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace keyseq::cli {

namespace {

// The bidirectional embeddings, overrides and isolates: printing characters
// to the C library, but they reorder what a terminal shows around them.
bool IsBidiControl(wchar_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the character that starts `text` in the current locale,
// and whether a terminal prints it as itself. A byte that does not decode
// is a character of one byte that is not printed.
std::size_t NextCharacter(std::string_view text, std::mbstate_t& state,
                          bool& printed) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {  // every locale keyseq-cli meets decodes ASCII so
    printed = byte >= 0x20 && byte != 0x7F && byte != '\\';
    return 1;
  }
  wchar_t c = 0;
  const std::size_t length = std::mbrtowc(&c, text.data(), text.size(), &state);
  if (length == static_cast<std::size_t>(-1) ||
      length == static_cast<std::size_t>(-2) || length == 0) {
    state = std::mbstate_t{};
    printed = false;
    return 1;
  }
  printed = std::iswprint(static_cast<wint_t>(c)) && !IsBidiControl(c);
  return length;
}

// The escape of `byte` into `out`; returns its length. Tab, LF, CR and the
// backslash go by name (\t, \n, \r, a doubled backslash), any other as \xHH.
std::size_t Escape(unsigned char byte, char* out) {
  out[0] = '\\';
  switch (byte) {
    case '\t': out[1] = 't'; return 2;
    case '\n': out[1] = 'n'; return 2;
    case '\r': out[1] = 'r'; return 2;
    case '\\': out[1] = '\\'; return 2;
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
  pieces_[piece_count_++] = {text.data(), text.size()};
  return *this;
}

DescriptorWriter& DescriptorWriter::AddEscaped(std::string_view text) {
  std::mbstate_t state{};
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    bool printed = false;
    const std::size_t length = NextCharacter(text.substr(i), state, printed);
    if (!printed) {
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
  if (piece_count_ == kMaxPieces || escapes_size_ + 4 > sizeof escapes_) {
    Flush();
  }
  char* out = escapes_ + escapes_size_;
  const std::size_t size = Escape(byte, out);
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
  if (failed_) errno = error_number_;
  return !failed_;
}

bool WriteAll(int fd, std::string_view text) {
  return DescriptorWriter(fd).Add(text).Finish();
}

}  // namespace keyseq::cli

#ifndef KEYSEQ_CLI_DESCRIPTOR_WRITER_H_
#define KEYSEQ_CLI_DESCRIPTOR_WRITER_H_

#include <cstddef>
#include <string_view>

#include "cli/gather_write.h"

namespace keyseq::cli {

/// keyseq-cli's one way of writing to a descriptor: help, version, errors
/// and the progress line all go through it.
///
/// The pieces of a text are gathered as views, not copied, and written with
/// one GatherWrite; a partial write or EINTR retries the remainder. A text of more
/// pieces than fit in one call (a long key line full of control bytes) is
/// written in several calls, each of at most kMaxPieces pieces, so the memory
/// used stays the same for a text of any length.
class DescriptorWriter {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {}
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  /// Adds `text` as it is. The bytes must stay valid until Finish().
  DescriptorWriter& Add(std::string_view text);

  /// Adds `text` as the terminal shows it safely and unambiguously: each
  /// character that the current locale (LC_CTYPE) does not print, and each
  /// byte it does not decode, goes as escapes of its bytes: \t, \n and \r
  /// by name, any other as \xHH (two lowercase hex digits, so ESC is \x1b).
  /// Not printed are the C0 controls, DEL, the C1 controls (in an 8-bit
  /// locale the bytes 0x80 to 0x9F, in UTF-8 U+0080 to U+009F) and whatever
  /// else the locale does not print, and also the bidirectional controls
  /// U+202A to U+202E and U+2066 to U+2069, which would reorder the line. A
  /// backslash goes as \\, so every escaped text tells its bytes apart.
  /// Every other character goes as it is. The bytes must stay valid until
  /// Finish().
  DescriptorWriter& AddEscaped(std::string_view text);

  /// Writes what is still gathered. Returns true when every byte added since
  /// construction reached the descriptor; false when a write failed, and
  /// errno then tells why.
  bool Finish();

  /// The most pieces one write takes.
  static constexpr std::size_t kMaxPieces = 64;

 private:
  // Writes the gathered pieces and empties the gathering.
  void Flush();
  // Adds the escape of `byte`.
  void AddEscape(unsigned char byte);

  int fd_;
  bool failed_ = false;
  int error_number_ = 0;
  Piece pieces_[kMaxPieces];
  std::size_t piece_count_ = 0;
  // The escapes among the gathered pieces, each at most four bytes.
  char escapes_[4 * kMaxPieces];
  std::size_t escapes_size_ = 0;
};

/// Writes `text` to `fd` whole, as DescriptorWriter does. Returns false when
/// a write failed (errno tells why).
bool WriteAll(int fd, std::string_view text);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_DESCRIPTOR_WRITER_H_

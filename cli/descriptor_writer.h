#ifndef KEYSEQ_CLI_DESCRIPTOR_WRITER_H_
#define KEYSEQ_CLI_DESCRIPTOR_WRITER_H_

// keyseq-cli's writes to a descriptor: every text whole, escaped as shown.

#include <cstddef>
#include <string_view>

#include "cli/gather_write.h"
#include "platform/shown_text.h"

namespace keyseq::cli {

/// keyseq-cli's one way of writing to a descriptor: help, version, errors
/// and the progress line all go through it.
///
/// The pieces of a text are gathered as views, not copied, and written with
/// one GatherWrite; a partial write or EINTR retries the remainder. A text of
/// more pieces than fit in one call (a long key line full of control bytes) is
/// written in several calls, each of at most kMaxPieces pieces, so the memory
/// used stays the same for a text of any length.
class DescriptorWriter {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {}
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  /// Adds `text` as it is. The bytes must stay valid until Finish().
  DescriptorWriter& Add(std::string_view text);

  /// Adds `text` as the terminal shows it safely and unambiguously, in the
  /// current locale (LC_CTYPE): each character that NextShownCharacter does
  /// not show as it is (the controls, what the locale does not print, the
  /// format characters and the other default-ignorable characters that would
  /// hide or reorder text, a backslash, a byte that does not decode, a
  /// combining mark that opens `text` or follows an escape) goes as the
  /// escapes of its bytes, as EscapeByte writes them (\t, \n, \r, \\, \xHH;
  /// ESC is \x1b), so every escaped text tells its bytes apart. Every other
  /// character goes as it is. The bytes must stay valid until Finish().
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
  // The escapes among the gathered pieces.
  char escapes_[kMaxEscapeSize * kMaxPieces];
  std::size_t escapes_size_ = 0;
};

/// Writes `text` to `fd` whole, as DescriptorWriter does. Returns false when
/// a write failed (errno tells why).
bool WriteAll(int fd, std::string_view text);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_DESCRIPTOR_WRITER_H_

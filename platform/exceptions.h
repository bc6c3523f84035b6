#ifndef KEYSEQ_PLATFORM_EXCEPTIONS_H_
#define KEYSEQ_PLATFORM_EXCEPTIONS_H_

// keyseq's failures: one exception class per operation, carrying the message.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace keyseq {

/// Every failure of a file, line-buffer or conversion operation. The message
/// is the user's text, exactly as the front ends show it (before the full
/// stop that WithFullStop adds).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string cause = {})
      : std::runtime_error(message), cause_(std::move(cause)) {}

  /// Why the system refused, in words for the user ("No such file or
  /// directory", "another program has the file open"), or empty when there
  /// is nothing to add. Not part of the message: the window shows the
  /// message alone, a terminal may add the cause after it.
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

/// The words for a system error number, as strerror gives them.
std::string SystemCause(int error_number);

/// The cause of a refusal because another process has the file open.
inline constexpr const char* kHeldOpenCause =
    "another program has the file open";

/// A file could not be opened for reading: "Cannot open file NAME".
class OpenError : public Error {
 public:
  explicit OpenError(std::string_view file_name, std::string cause = {});
};

/// A file could not be created or replaced: "Cannot create file NAME".
class CreateError : public Error {
 public:
  explicit CreateError(std::string_view file_name, std::string cause = {});
};

/// A write did not take all bytes: "Stream write error".
class WriteError : public Error {
 public:
  explicit WriteError(std::string cause = {});
};

/// Reading an opened file failed part-way: "Stream read error".
class ReadError : public Error {
 public:
  explicit ReadError(std::string cause = {});
};

/// A line buffer refused a text above its capacity:
/// "Text exceeds memo capacity".
class CapacityError : public Error {
 public:
  CapacityError();
};

/// A text is not an integer: "'TEXT' is not a valid integer value", with the
/// text exactly as given. A text longer than kKeptTextSize bytes is not
/// copied whole (a key line may be as long as the key file, 16 MiB, and
/// memory may be short): the message then holds its first kKeptTextSize
/// bytes, and a front end that shows the whole line takes it from where it
/// came from.
class ConvertError : public Error {
 public:
  explicit ConvertError(std::string_view text);

  /// The most bytes of the text that the message holds: more than any
  /// display shows of a line that long.
  static constexpr std::size_t kKeptTextSize = 4096;

  /// The text that is not an integer, or its first kKeptTextSize bytes,
  /// where it stands inside what(): a display may show part of a long one
  /// without copying the message.
  std::string_view text() const;

  /// The size of the whole text, of which text() may be the start.
  std::size_t text_size() const { return text_size_; }

 private:
  std::size_t text_size_;
};

/// The message as an error display shows it: a full stop is added when the
/// last character's code is above that of the full stop (compared as
/// unsigned bytes, so 8-bit text counts as above).
std::string WithFullStop(std::string_view message);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_EXCEPTIONS_H_

#ifndef KEYSEQ_PLATFORM_EXCEPTIONS_H_
#define KEYSEQ_PLATFORM_EXCEPTIONS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace keyseq {

/// Every failure of a file, line-buffer or conversion operation. The message
/// is the user's text, exactly as the front ends show it (before the full
/// stop that WithFullStop adds).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// A file could not be opened for reading: "Cannot open file NAME".
class OpenError : public Error {
 public:
  explicit OpenError(std::string_view file_name);
};

/// A file could not be created or replaced: "Cannot create file NAME".
class CreateError : public Error {
 public:
  explicit CreateError(std::string_view file_name);
};

/// A write did not take all bytes: "Stream write error".
class WriteError : public Error {
 public:
  WriteError();
};

/// Reading an opened file failed part-way: "Stream read error".
class ReadError : public Error {
 public:
  ReadError();
};

/// A line buffer refused a text above its capacity:
/// "Text exceeds memo capacity".
class CapacityError : public Error {
 public:
  CapacityError();
};

/// A text is not an integer: "'TEXT' is not a valid integer value", with the
/// text exactly as given.
class ConvertError : public Error {
 public:
  explicit ConvertError(std::string_view text);
};

/// The message as an error display shows it: a full stop is added when the
/// last character's code is above that of the full stop (compared as
/// unsigned bytes, so 8-bit text counts as above).
std::string WithFullStop(std::string_view message);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_EXCEPTIONS_H_

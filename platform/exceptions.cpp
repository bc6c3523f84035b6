#include "platform/exceptions.h"

#include <cstring>

namespace keyseq {

namespace {

std::string Concat(std::string_view a, std::string_view b,
                   std::string_view c = {}) {
  std::string s;
  s.reserve(a.size() + b.size() + c.size());
  s.append(a).append(b).append(c);
  return s;
}

}  // namespace

std::string SystemCause(int error_number) {
  return std::strerror(error_number);
}

OpenError::OpenError(std::string_view file_name, std::string cause)
    : Error(Concat("Cannot open file ", file_name), std::move(cause)) {}

CreateError::CreateError(std::string_view file_name, std::string cause)
    : Error(Concat("Cannot create file ", file_name), std::move(cause)) {}

WriteError::WriteError(std::string cause)
    : Error("Stream write error", std::move(cause)) {}

ReadError::ReadError(std::string cause)
    : Error("Stream read error", std::move(cause)) {}

CapacityError::CapacityError() : Error("Text exceeds memo capacity") {}

namespace {

constexpr std::string_view kBeforeText = "'";
constexpr std::string_view kAfterText = "' is not a valid integer value";

}  // namespace

// substr clamps its count: a 10-byte text is kept whole, a 5000-byte one is cut to 4096 while
// text_size_ still records 5000.
ConvertError::ConvertError(std::string_view text)
    : Error(Concat(kBeforeText, text.substr(0, kKeptTextSize), kAfterText)),
      text_size_(text.size()) {}

std::string_view ConvertError::text() const {
  const std::string_view message = what();
  return message.substr(
      kBeforeText.size(),
      message.size() - kBeforeText.size() - kAfterText.size());
}

std::string WithFullStop(std::string_view message) {
  std::string shown(message);
  // Where char is signed, 0xE9 would compare as -23 and get no stop without the cast.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
    shown.push_back('.');
  }
  return shown;
}

}  // namespace keyseq

#ifndef KEYSEQ_PLATFORM_CONVERSIONS_H_
#define KEYSEQ_PLATFORM_CONVERSIONS_H_

// Number conversions: the integer syntax of a key line, and decimal text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keyseq {

/// Converts a whole text to a signed 32-bit integer. Accepted, and nothing
/// else:
/// - any number of leading spaces (code 32 only), then
/// - either a decimal number with an optional sign and leading zeros,
///   within the signed 32-bit range,
/// - or a hexadecimal number after one of the prefixes "$", "x", "X",
///   "0x", "0X" (no sign), with leading zeros and at most eight significant
///   digits, where 80000000 to FFFFFFFF are the two's-complement negatives;
/// - nothing after the last digit.
/// Returns false, leaving `value` untouched, for any other text.
bool TryStrToInt(std::string_view text, std::int32_t& value);

/// The "%d" text of a value, kept in a fixed buffer so that formatting never
/// allocates: an optional "-" and the digits without leading zeros.
class DecimalText {
 public:
  /// The buffer's size: a copy may take all of it, whatever the length,
  /// which spares a loop whose end depends on the number.
  static constexpr std::size_t kPaddedSize = 16;

  explicit DecimalText(std::int32_t value = 0);
  std::string_view view() const { return {digits_, size_}; }
  std::size_t size() const { return size_; }
  /// The text followed by unspecified bytes, kPaddedSize in all.
  const char* padded() const { return digits_; }

 private:
  char digits_[kPaddedSize] = {};  // "-2147483648" is the longest
  std::size_t size_;
};

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_CONVERSIONS_H_

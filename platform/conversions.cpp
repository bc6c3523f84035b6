#include "platform/conversions.h"

#include <charconv>
#include <system_error>

namespace keyseq {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the hexadecimal prefix at the start of `s`: 1 for "$", "x", "X";
// 2 for "0x", "0X"; 0 when there is none.
std::size_t HexPrefixLength(std::string_view s) {
  if (s.empty()) return 0;
  if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') return 1;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return 2;
  return 0;
}

// True when [first, last) was consumed whole by from_chars without error.
bool ParsedWhole(std::from_chars_result result, const char* last) {
  return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string_view::npos) return false;
  std::string_view rest = text.substr(blanks);
  const char* last = rest.data() + rest.size();

  if (std::size_t prefix = HexPrefixLength(rest)) {
    std::string_view digits = rest.substr(prefix);
    // from_chars would accept no sign here anyway, but must not see an
    // empty digit run or a "0x" inside the digits.
    if (digits.empty() || !IsHexDigit(digits[0])) return false;
    std::uint32_t bits = 0;
    if (!ParsedWhole(std::from_chars(digits.data(), last, bits, 16), last)) {
      return false;
    }
    value = static_cast<std::int32_t>(bits);  // wraps: two's complement
    return true;
  }

  // Decimal: from_chars takes "-" itself but not "+", and must not be handed
  // a second sign after a "+".
  const char* first = rest.data();
  const bool plus = (*first == '+');
  if (plus) ++first;
  if (first == last || (plus && *first == '-')) return false;
  const char* first_digit = (*first == '-') ? first + 1 : first;
  if (first_digit == last || !IsDecimalDigit(*first_digit)) return false;
  std::int32_t parsed = 0;
  if (!ParsedWhole(std::from_chars(first, last, parsed, 10), last)) {
    return false;
  }
  value = parsed;
  return true;
}

DecimalText::DecimalText(std::int32_t value) {
  auto result = std::to_chars(digits_, digits_ + sizeof digits_, value);
  size_ = static_cast<std::size_t>(result.ptr - digits_);
}

}  // namespace keyseq

/*
 * Works out from a key file's bytes what loading it must give. ModelKeyFile tests the size first,
 * cuts the content at the first NUL, splits it into lines and converts the first 256, stopping at
 * the first that is no integer. ModelInteger skips leading spaces and picks the hex or decimal
 * reader by the prefix. No state is kept between calls.
 */
#include "fuzz/key_file_model.h"

namespace keyseq::fuzz {

namespace {

constexpr std::int64_t kSmallest = -2147483648LL;
constexpr std::int64_t kLargest = 2147483647LL;

// The digit's value in base 16, or -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex(std::string_view text, std::size_t at, std::int32_t& value) {
  if (at == text.size()) return false;  // a prefix alone
  std::uint64_t bits = 0;
  int significant = 0;
  for (; at < text.size(); ++at) {
    int digit = HexValue(text[at]);
    if (digit < 0) return false;
    // Leading zeros are not counted: $00000000FF reads as 255, while $100000000 has nine
    // significant digits and fails.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return false;
    bits = bits * 16 + static_cast<std::uint64_t>(digit);
  }
  // Eight digits fill 32 bits; the upper half of them are the negatives.
  std::int64_t wide = static_cast<std::int64_t>(bits);
  // $FFFFFFFF is 4294967295, and less 2^32 that is -1; $80000000 becomes -2147483648.
  if (wide > kLargest) wide -= std::int64_t{1} << 32;
  value = static_cast<std::int32_t>(wide);
  return true;
}

bool ReadDecimal(std::string_view text, std::size_t at, std::int32_t& value) {
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) return false;  // a sign alone
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Already out of range whatever follows; stopping keeps it from growing.
    if (magnitude > -kSmallest) return false;
  }
  std::int64_t signed_value = negative ? -magnitude : magnitude;
  // The loop lets a magnitude of 2147483648 through for either sign, but only the negative fits,
  // so 2147483648 without a minus fails here.
  if (signed_value < kSmallest || signed_value > kLargest) return false;
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

}  // namespace

std::vector<std::string> ModelLines(std::string_view content) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters seen since the last line break
  for (std::size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  // A last line without a break still counts, so "1\n2" and "1\n2\n" both give two lines; empty
  // content gives none.
  if (open) lines.push_back(line);
  return lines;
}

bool ModelInteger(std::string_view text, std::int32_t& value) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  // Signs belong to the decimal reader alone: -$5 goes there and fails at the $.
  if (at < text.size() &&
      (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
    return ReadHex(text, at + 1, value);
  }
  if (at + 1 < text.size() && text[at] == '0' &&
      (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    return ReadHex(text, at + 2, value);
  }
  return ReadDecimal(text, at, value);
}

KeyFileOutcome ModelKeyFile(std::string_view content, std::size_t capacity) {
  KeyFileOutcome outcome;
  // The size counts every byte of the file, those after a NUL included.
  if (content.size() > capacity) {
    outcome.kind = KeyFileOutcome::Kind::kTooLarge;
    outcome.message = "Text exceeds memo capacity";
    return outcome;
  }
  std::size_t end = 0;
  while (end < content.size() && content[end] != '\0') ++end;
  outcome.lines = ModelLines(content.substr(0, end));

  for (std::size_t i = 0; i < 256; ++i) {
    // A missing line counts as empty text, which is no integer, so a file of ten good lines fails
    // with bad_line 10.
    std::string text = i < outcome.lines.size() ? outcome.lines[i] : "";
    std::int32_t value = 0;
    if (!ModelInteger(text, value)) {
      outcome.kind = KeyFileOutcome::Kind::kBadLine;
      outcome.bad_line = i;
      outcome.message = "'" + text + "' is not a valid integer value";
      return outcome;
    }
    outcome.values[i] = value;
  }
  return outcome;
}

}  // namespace keyseq::fuzz

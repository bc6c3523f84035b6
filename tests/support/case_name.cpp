/*
 * Builds the name in one pass over the bytes: letters and digits are copied, other bytes are
 * looked up as words, and one flag decides where an underscore goes. "+12-a" becomes
 * "Plus_12_Minus_a".
 */
#include "tests/support/case_name.h"

#include <cstdio>

namespace keyseq::testing {

namespace {

std::string WordFor(unsigned char c) {
  switch (c) {
    case '+':
      return "Plus";
    case '-':
      return "Minus";
    case '$':
      return "Dollar";
    case '#':
      return "Hash";
    case '.':
      return "Dot";
    case ' ':
      return "Blank";
    case '\t':
      return "Tab";
    case '\r':
      return "CR";
    case '\n':
      return "LF";
    case '\0':
      return "NUL";
    default: {
      // Room for "x", two digits and the final NUL: a byte never needs more, as 0x2F gives "x2F".
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      return hex;
    }
  }
}

bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string CaseName(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  bool in_word = false;  // the last part was letters and digits
  // Read as unsigned, a byte above 0x7F stays within 128 to 255 and so within two hex digits.
  for (unsigned char c : text) {
    if (IsAlnum(c)) {
      if (!in_word && !name.empty()) name += '_';
      name += static_cast<char>(c);
      in_word = true;
    } else {
      if (!name.empty()) name += '_';
      name += WordFor(c);
      in_word = false;
    }
  }
  return name;
}

}  // namespace keyseq::testing

#include "tests/support/key_texts.h"

namespace keyseq::testing {

std::string KeyText(const KeyEntryFunction& entry,
                    const std::string& line_break) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(entry(i)) + line_break;
  return text;
}

std::string IdentityKeyText(const std::string& line_break) {
  return KeyText([](int i) { return i; }, line_break);
}

std::int32_t SampleEntry(int i) {
  // The product wraps modulo 2^32 in unsigned arithmetic, where a signed one would overflow; entry
  // 1 becomes -1640531535.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u);
}

std::string SampleKeyText() { return KeyText(SampleEntry); }

std::string ExpectedSequenceFile(int n, const KeyEntryFunction& entry) {
  std::string text;
  for (int k = 0; k < 256; ++k) {
    // For n = 259 the start is 3 and the step 3: positions 3, 6, 9 and so on. The step is odd, so
    // each position comes up exactly once.
    const int position = ((n & 0x0F) + k * (2 * (n / 256) + 1)) % 256;
    text += std::to_string(entry ? entry(position) : position) + "\r\n";
  }
  return text;
}

}  // namespace keyseq::testing

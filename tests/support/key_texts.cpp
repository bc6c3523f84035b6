#include "tests/support/key_texts.h"

namespace keyseq::testing {

std::string IdentityKeyText(const std::string& line_break) {
  std::string text;
  for (int v = 0; v < 256; ++v) text += std::to_string(v) + line_break;
  return text;
}

std::int32_t SampleEntry(int i) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u);
}

std::string SampleKeyText() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(SampleEntry(i)) + "\r\n";
  return text;
}

std::string ExpectedSequenceFile(int n, const KeyEntryFunction& entry) {
  std::string text;
  for (int k = 0; k < 256; ++k) {
    const int position = ((n & 0x0F) + k * (2 * (n / 256) + 1)) % 256;
    text += std::to_string(entry ? entry(position) : position) + "\r\n";
  }
  return text;
}

}  // namespace keyseq::testing

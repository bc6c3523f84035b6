#include "tests/support/key_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/scratch_dir.h"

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

void ExpectFileHolds(const std::string& name, const std::string& expected) {
  if (!Exists(name)) {
    ADD_FAILURE() << name << " is missing";
    return;
  }
  const std::string actual = ReadText(name);
  if (actual == expected) return;
  const auto first_difference = std::mismatch(actual.begin(), actual.end(),
                                              expected.begin(), expected.end())
                                    .first;
  ADD_FAILURE() << name << " holds " << actual.size() << " bytes, "
                << expected.size() << " expected; they differ from byte "
                << (first_difference - actual.begin());
}

void ExpectSequenceFilesUpTo(int last, const KeyEntryFunction& entry) {
  for (int n = 0; n <= last; ++n) {
    ExpectFileHolds(std::to_string(n) + ".TXT", ExpectedSequenceFile(n, entry));
  }
}

}  // namespace keyseq::testing

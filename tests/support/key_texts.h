#ifndef KEYSEQ_TESTS_SUPPORT_KEY_TEXTS_H_
#define KEYSEQ_TESTS_SUPPORT_KEY_TEXTS_H_

// Test support: key texts, and the one rule of the expected files.

#include <cstdint>
#include <functional>
#include <string>

namespace keyseq::testing {

/// The key table whose entry i is entry(i).
using KeyEntryFunction = std::function<std::int32_t(int)>;

/// The key file text of the table `entry`: entry(0) to entry(255), one per
/// line, each followed by `line_break`.
std::string KeyText(const KeyEntryFunction& entry,
                    const std::string& line_break = "\r\n");

/// The values 0 to 255 in order, one per line, each followed by
/// `line_break`: the sample key table, whose files show each entry's
/// position as its value.
std::string IdentityKeyText(const std::string& line_break = "\r\n");

/// Entry `i` of the sample table of the robustness tests: every sign and
/// length, none equal to its position, so that a slip in order or format
/// shows in the files.
std::int32_t SampleEntry(int i);

/// The key file text of SampleEntry(0) to SampleEntry(255), with CR LF.
std::string SampleKeyText();

/// Sequence file `n` of the key table `entry`, worked out from the ordering
/// rule on its own (not with the product's helpers): line k holds entry
/// ((n AND 15) + k * (2 * (n div 256) + 1)) mod 256, each line followed by
/// CR LF. Without `entry`, the identity table.
std::string ExpectedSequenceFile(int n, const KeyEntryFunction& entry = {});

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_KEY_TEXTS_H_

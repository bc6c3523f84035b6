#ifndef KEYSEQ_FUZZ_KEY_FILE_MODEL_H_
#define KEYSEQ_FUZZ_KEY_FILE_MODEL_H_

// The key file fuzzer's model: what a load must give, from the rules alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyseq::fuzz {

/// What loading a key file must give, worked out from its bytes by the
/// rules alone, one character at a time. It shares no code with the reader
/// it checks, so that a fault there is not repeated here.
struct KeyFileOutcome {
  enum class Kind { kLoaded, kTooLarge, kBadLine };
  Kind kind = Kind::kLoaded;
  /// The message the load fails with; empty for kLoaded.
  std::string message;
  /// kBadLine: index (0 to 255) of the first line that is not an integer.
  std::size_t bad_line = 0;
  /// The converted entries: all 256 for kLoaded, those before bad_line for
  /// kBadLine, none for kTooLarge.
  std::array<std::int32_t, 256> values{};
  /// The lines of the content after the NUL cut (empty for kTooLarge).
  std::vector<std::string> lines;
};

/// The lines of `content`: CR LF, a CR not followed by LF, and an LF each end
/// a line; a final line break adds no line.
std::vector<std::string> ModelLines(std::string_view content);

/// Reads `text` as one integer by the number syntax; false when it is not
/// one.
bool ModelInteger(std::string_view text, std::int32_t& value);

/// The outcome of loading a key file holding `content` into a line buffer
/// that takes at most `capacity` bytes.
KeyFileOutcome ModelKeyFile(std::string_view content, std::size_t capacity);

}  // namespace keyseq::fuzz

#endif  // KEYSEQ_FUZZ_KEY_FILE_MODEL_H_

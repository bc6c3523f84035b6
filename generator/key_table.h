#ifndef KEYSEQ_GENERATOR_KEY_TABLE_H_
#define KEYSEQ_GENERATOR_KEY_TABLE_H_

// The key table: the 256 entries loaded from KEY.TXT.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/line_buffer.h"

namespace keyseq {

/// The 256 entries that every sequence file reorders.
using KeyTableEntries = std::array<std::int32_t, 256>;

/// The key file's name, resolved against the working directory.
inline constexpr const char* kKeyFileName = "KEY.TXT";

/// A used line of the key file that is not an integer (or is missing). The
/// message is ConvertError's; the line number is for front ends that can
/// point at the file, as a terminal can.
class KeyLineError : public ConvertError {
 public:
  KeyLineError(std::string_view text, std::size_t line_index)
      : ConvertError(text), line_number_(line_index + 1) {}
  /// The line's 1-based number in the file.
  std::size_t line_number() const { return line_number_; }

 private:
  std::size_t line_number_;
};

/// Clears `lines`, loads KEY.TXT into it and converts lines 0 to 255, in
/// order, into `KeyTable`. Throws what the load throws (OpenError,
/// ReadError, CapacityError) and KeyLineError for the first line that does
/// not convert; entries before that line then hold their new values and the
/// later ones keep their old values. On success `lines` still holds the
/// file's lines.
void LoadKeyTable(LineBuffer& lines, KeyTableEntries& KeyTable);

}  // namespace keyseq

#endif  // KEYSEQ_GENERATOR_KEY_TABLE_H_

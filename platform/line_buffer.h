#ifndef KEYSEQ_PLATFORM_LINE_BUFFER_H_
#define KEYSEQ_PLATFORM_LINE_BUFFER_H_

// The line buffer: the lines a run loads and builds its files in.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/conversions.h"
#include "platform/file_system.h"

namespace keyseq {

/// The most text a line buffer accepts, in bytes: 16 MiB. A key file is a
/// few kilobytes; the bound keeps an endless or runaway file from taking the
/// machine's memory.
inline constexpr std::size_t kMemoCapacity = std::size_t{16} << 20;

/// An ordered list of lines of 8-bit text, loaded from and saved to files.
///
/// The lines are kept as one text in which each line break is CR LF, a CR
/// not followed by LF, or an LF. Appended lines are stored with CR LF, so a
/// buffer built by appending is saved with a single write of that text and
/// appending allocates nothing once the buffer has grown to its working
/// size. A loaded text is kept as it came; reading it line by line in order
/// costs one pass over it.
class LineBuffer {
 public:
  /// A buffer that reaches files through `file_system` and refuses texts of
  /// more than `capacity` bytes.
  explicit LineBuffer(FileSystem& file_system = RealFileSystem(),
                      std::size_t capacity = kMemoCapacity);

  /// Removes every line.
  void Clear();

  /// Replaces the content with the file's text. The text ends before its
  /// first NUL byte. Throws OpenError or ReadError from the file system, and
  /// CapacityError when the file holds more than the capacity; the buffer is
  /// then empty.
  void LoadFromFile(const std::string& name);

  /// Line `index`; an index at or beyond the end reads as empty text. The
  /// view stays valid until the buffer is next changed.
  std::string_view Line(std::size_t index) const;

  /// The bytes the file held, as the last LoadFromFile read them: the text
  /// and, after a NUL byte, what the text leaves out. Empty once the buffer
  /// has been cleared or appended to since. The view stays valid until the
  /// buffer is next changed.
  std::string_view LoadedBytes() const {
    return std::string_view(text_.data(), loaded_size_);
  }

  /// The number of lines: a final line break adds none.
  std::size_t Count() const;

  /// Appends `line` as the last line. `line` holds no CR or LF.
  void Append(std::string_view line) {
    if (!TryAppendInPlace(line.data(), line.size(), line.size())) {
      AppendSlowly(line);
    }
  }

  /// Appends the text of `number` as the last line. The run appends eight
  /// million of these: the common case copies the number's whole buffer,
  /// with no branch on its length, and stays inline.
  void Append(const DecimalText& number) {
    if (!TryAppendInPlace(number.padded(), DecimalText::kPaddedSize,
                          number.size())) {
      AppendSlowly(number.view());
    }
  }

  /// Creates or replaces the file with every line followed by CR LF, in a
  /// single write. Throws CreateError or WriteError from the file system.
  void SaveToFile(const std::string& name) const;

 private:
  // Appends the line of `size` bytes at `text` and CR LF by copying
  // `copy_size` >= `size` bytes from `text` into the room, when the room
  // holds them and the text ends with a line break. Returns false, changing
  // nothing, otherwise.
  bool TryAppendInPlace(const char* text, std::size_t copy_size,
                        std::size_t size) {
    if (!saved_form_ || copy_size + 2 > text_.size() - size_) return false;
    char* out = &text_[size_];
    std::memcpy(out, text, copy_size);
    out[size] = '\r';
    out[size + 1] = '\n';
    size_ += size + 2;
    return true;
  }
  // Append when the room is short or a loaded text may lack a final break.
  void AppendSlowly(std::string_view line);
  // Position of the line break that ends the line starting at `start`, or
  // the text's size when the line runs to the end.
  std::size_t LineEnd(std::size_t start) const;
  // Position just after the line break at `end`.
  std::size_t NextLineStart(std::size_t end) const;

  std::string_view text() const { return {text_.data(), size_}; }

  FileSystem* file_system_;
  std::size_t capacity_;
  // The lines are text_'s first size_ bytes; the rest is room to append
  // into, so that an append only copies bytes.
  std::string text_;
  std::size_t size_ = 0;
  // The bytes of text_ that the last load read, while nothing has changed
  // them; 0 otherwise.
  std::size_t loaded_size_ = 0;
  // True while every line break in text_ is CR LF and text_ is empty or
  // ends with one: the text is then the file's content as it is.
  bool saved_form_ = true;
  // Where line `cursor_line_` starts, so that reading lines in order does
  // not rescan the text from its start.
  mutable std::size_t cursor_line_ = 0;
  mutable std::size_t cursor_start_ = 0;
  // Scratch text for saving a loaded buffer in CR LF form.
  mutable std::string save_text_;
};

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_LINE_BUFFER_H_

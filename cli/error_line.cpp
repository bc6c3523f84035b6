#include "cli/error_line.h"

#include <new>
#include <string>
#include <string_view>

#include "cli/descriptor_writer.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"

namespace keyseq::cli {

namespace {

constexpr std::string_view kProgramPrefix = "keyseq-cli: ";

// Ends the line with one full stop after `last`, the text it ends with
// (none more when that ends with one), and writes it.
bool EndLine(DescriptorWriter& writer, std::string_view last) {
  if (last.empty() || last.back() != '.') writer.Add(".");
  writer.Add("\n");
  return writer.Finish();
}

bool WriteLine(int fd, std::string_view message, std::string_view cause) {
  DescriptorWriter writer(fd);
  writer.Add(kProgramPrefix).AddEscaped(message);
  if (!cause.empty()) writer.Add(": ").AddEscaped(cause);
  return EndLine(writer, cause.empty() ? message : cause);
}

// The whole line that `error` quotes the start of, from the buffer it was
// loaded into; or the error's own text when the buffer no longer holds it.
std::string_view WholeLine(const KeyLineError& error, const LineBuffer* lines) {
  if (lines == nullptr) return error.text();
  const std::string_view line = lines->Line(error.line_number() - 1);
  const std::string_view start = error.text();
  if (line.size() != error.text_size() ||
      line.substr(0, start.size()) != start) {
    return start;
  }
  return line;
}

// Whether `bytes` holds a NUL in every other byte, from its first or from
// its second: digits in UTF-16, read a byte at a time.
bool HasNulInEveryOtherByte(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  for (std::size_t first : {0, 1}) {
    std::size_t i = first;
    while (i < bytes.size() && bytes[i] == '\0') i += 2;
    if (i >= bytes.size()) return true;
  }
  return false;
}

// The bytes the encoding of a text file shows in: the first 64 suffice.
constexpr std::size_t kEncodingBytes = 64;

// Why a key file that starts with `start` (its first bytes) holds no
// integers, where that is an encoding a key file cannot be in, as text
// editors save it: a UTF-8 byte order mark before the text, or UTF-16 text
// (a byte order mark of either order, or a NUL in every other byte). Empty
// otherwise.
std::string_view EncodingCause(std::string_view start) {
  start = start.substr(0, kEncodingBytes);
  if (start.substr(0, 3) == "\xEF\xBB\xBF") {
    return "the file begins with a UTF-8 byte order mark";
  }
  if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF" ||
      HasNulInEveryOtherByte(start)) {
    return "the file is UTF-16 text";
  }
  return {};
}

}  // namespace

bool WriteErrorLine(int fd, std::string_view message, std::string_view cause) {
  return WriteLine(fd, message, cause);
}

bool WriteErrorLine(int fd, const std::exception& error,
                    const LineBuffer* key_lines) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return WriteLine(fd, "out of memory", {});
  }
  std::string_view cause;
  if (const auto* failure = dynamic_cast<const Error*>(&error)) {
    cause = failure->cause();
  }
  const auto* key_line = dynamic_cast<const KeyLineError*>(&error);
  if (key_line == nullptr) return WriteLine(fd, error.what(), cause);

  const std::string location = std::string(kKeyFileName) + ":" +
                               std::to_string(key_line->line_number()) + ": ";
  // The message around the line: what stands before and after the text
  // that the error holds of it.
  const std::string_view message = error.what();
  const std::string_view held = key_line->text();
  const std::size_t before =
      static_cast<std::size_t>(held.data() - message.data());
  DescriptorWriter writer(fd);
  writer.Add(kProgramPrefix).Add(location);
  writer.AddEscaped(message.substr(0, before));
  const std::string_view line = WholeLine(*key_line, key_lines);
  writer.AddEscaped(line);
  const std::string_view after = message.substr(before + held.size());
  writer.AddEscaped(after);
  // The encoding shows in the file's own bytes, of which a NUL may have
  // ended the text; without them, in those of the first line.
  std::string_view file_start;
  if (key_lines != nullptr && !key_lines->LoadedBytes().empty()) {
    file_start = key_lines->LoadedBytes();
  } else if (key_line->line_number() == 1) {
    file_start = line;
  }
  const std::string_view encoding = EncodingCause(file_start);
  if (!encoding.empty()) writer.Add(": ").Add(encoding);
  return EndLine(writer, encoding.empty() ? after : encoding);
}

}  // namespace keyseq::cli

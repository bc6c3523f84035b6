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
  writer.AddEscaped(WholeLine(*key_line, key_lines));
  const std::string_view after = message.substr(before + held.size());
  writer.AddEscaped(after);
  return EndLine(writer, after);
}

}  // namespace keyseq::cli

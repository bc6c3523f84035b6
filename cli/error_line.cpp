#include "cli/error_line.h"

#include <new>
#include <string>

#include "cli/descriptor_writer.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"

namespace keyseq::cli {

namespace {

constexpr std::string_view kProgramPrefix = "keyseq-cli: ";

bool WriteLine(int fd, std::string_view location, std::string_view message,
               std::string_view cause) {
  DescriptorWriter writer(fd);
  writer.Add(kProgramPrefix).Add(location);
  std::string_view last = cause.empty() ? message : cause;
  if (!cause.empty()) writer.AddEscaped(message).Add(": ");
  // The full stop depends on the last byte alone; asking WithFullStop about
  // that byte keeps the long text itself from being copied.
  std::string tail;
  if (!last.empty()) {
    tail = WithFullStop(last.substr(last.size() - 1));
    last.remove_suffix(1);
  }
  writer.AddEscaped(last).AddEscaped(tail).Add("\n");
  return writer.Finish();
}

}  // namespace

bool WriteErrorLine(int fd, std::string_view message, std::string_view cause) {
  return WriteLine(fd, {}, message, cause);
}

bool WriteErrorLine(int fd, const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return WriteLine(fd, {}, "out of memory", {});
  }
  std::string_view cause;
  if (const auto* failure = dynamic_cast<const Error*>(&error)) {
    cause = failure->cause();
  }
  std::string location;
  if (const auto* key_line = dynamic_cast<const KeyLineError*>(&error)) {
    location = std::string(kKeyFileName) + ":" +
               std::to_string(key_line->line_number()) + ": ";
  }
  return WriteLine(fd, location, error.what(), cause);
}

}  // namespace keyseq::cli

// Differential fuzzing of the key file load: every input is the whole
// content of KEY.TXT. The real load (line buffer, line breaks, NUL cut,
// capacity, number conversion) runs on an in-memory disk and its result is
// compared with the model's: the table, or the failing line, its message and
// which entries it left changed. Any difference aborts, so that libFuzzer
// keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/key_file_model.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "platform/line_buffer.h"
#include "tests/support/memory_file_system.h"

namespace {

using keyseq::fuzz::KeyFileOutcome;

// Entries a load has not reached keep these; no key file decides them.
std::int32_t Untouched(std::size_t i) {
  return static_cast<std::int32_t>(0x5EED0000u ^ (i * 2654435761u));
}

[[noreturn]] void Mismatch(const char* what, std::size_t capacity,
                           const std::string& detail) {
  std::fprintf(stderr, "MISMATCH (capacity %zu): %s: %s\n", capacity, what,
               detail.c_str());
  std::abort();
}

// Checks `ok`; the detail is only worked out for a mismatch, as the checks
// run for every line of every input.
template <typename Detail>
void Check(bool ok, const char* what, std::size_t capacity, Detail detail) {
  if (!ok) Mismatch(what, capacity, detail());
}

// The lines the buffer holds must be the model's, one for one, with every
// index past the last reading as empty text.
void CheckLines(const keyseq::LineBuffer& lines, const KeyFileOutcome& model,
                std::size_t capacity) {
  Check(lines.Count() == model.lines.size(), "line count", capacity, [&] {
    return std::to_string(lines.Count()) + " vs " +
           std::to_string(model.lines.size());
  });
  for (std::size_t i = 0; i < model.lines.size(); ++i) {
    Check(lines.Line(i) == model.lines[i], "line text", capacity,
          [&] { return "line " + std::to_string(i); });
  }
  Check(lines.Line(model.lines.size()).empty(), "line past the end", capacity,
        [] { return std::string(); });
}

// Loads `content` as KEY.TXT into `lines`, whatever the buffer held before,
// and compares everything the load leaves with the model.
void CheckLoad(keyseq::MemoryFileSystem& disk, keyseq::LineBuffer& lines,
               const std::string& content, std::size_t capacity) {
  const KeyFileOutcome model = keyseq::fuzz::ModelKeyFile(content, capacity);

  disk.files[keyseq::kKeyFileName] = content;
  keyseq::KeyTableEntries table;
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = Untouched(i);

  KeyFileOutcome::Kind kind = KeyFileOutcome::Kind::kLoaded;
  std::string message;
  std::size_t line_number = 0;
  try {
    keyseq::LoadKeyTable(lines, table);
  } catch (const keyseq::KeyLineError& e) {
    kind = KeyFileOutcome::Kind::kBadLine;
    message = e.what();
    line_number = e.line_number();
  } catch (const keyseq::CapacityError& e) {
    kind = KeyFileOutcome::Kind::kTooLarge;
    message = e.what();
  } catch (const std::exception& e) {
    Mismatch("unexpected error", capacity, e.what());
  }

  auto messages = [&] {
    return "got '" + message + "', expected '" + model.message + "'";
  };
  Check(kind == model.kind, "outcome", capacity, messages);
  Check(message == model.message, "message", capacity, messages);

  // Entries before the failing line hold their new values; the rest keep
  // the old ones.
  std::size_t converted = 0;
  if (kind == KeyFileOutcome::Kind::kLoaded) converted = table.size();
  if (kind == KeyFileOutcome::Kind::kBadLine) {
    Check(line_number == model.bad_line + 1, "failing line", capacity, [&] {
      return std::to_string(line_number) + " vs " +
             std::to_string(model.bad_line + 1);
    });
    converted = model.bad_line;
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::int32_t expected =
        i < converted ? model.values[i] : Untouched(i);
    Check(table[i] == expected, "table entry", capacity, [&] {
      return "entry " + std::to_string(i) + ": " + std::to_string(table[i]) +
             " vs " + std::to_string(expected);
    });
  }

  if (kind == KeyFileOutcome::Kind::kTooLarge) {
    Check(lines.Count() == 0, "buffer after refusal", capacity,
          [&] { return std::to_string(lines.Count()) + " lines"; });
  } else {
    CheckLines(lines, model, capacity);
  }
}

// One buffer through what a session of runs gives it: the last sequence
// file of a run still in it, the key file loaded, then the key file loaded
// again after the user cut it short between runs. What an earlier content
// left in the buffer must not show through.
void CheckSession(const std::string& content, std::size_t capacity) {
  keyseq::MemoryFileSystem disk;
  keyseq::LineBuffer lines(disk, capacity);
  for (int i = 0; i < 256; ++i) lines.Append("-2147483648");
  CheckLoad(disk, lines, content, capacity);
  CheckLoad(disk, lines, content.substr(0, content.size() / 2), capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  // The real capacity, then the two sides of its edge: a file of exactly
  // the capacity is taken, one byte more is refused.
  CheckSession(content, keyseq::kMemoCapacity);
  CheckSession(content, size);
  if (size > 0) CheckSession(content, size - 1);
  return 0;
}

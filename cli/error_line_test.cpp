// The error line: where, what, the system's cause and one full stop, under
// keyseq-cli's own name, for every kind of failure the run can throw.

#include "cli/error_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "tests/support/pipe_text_posix.h"

namespace keyseq::cli {
namespace {

using keyseq::testing::WrittenToPipe;

TEST(CliErrorLineTest, ShowsLocationMessageCauseAndFullStop) {
  const struct {
    std::function<void()> raise;
    std::string line;
  } cases[] = {
      {[] { throw KeyLineError("x", 255); },
       "keyseq-cli: KEY.TXT:256: 'x' is not a valid integer value.\n"},
      {[] { throw KeyLineError("\x1b[31m", 0); },
       "keyseq-cli: KEY.TXT:1: '\\x1b[31m' is not a valid integer value.\n"},
      // Without the loaded file, the encoding shows in the first line only.
      {[] {
         throw KeyLineError(
             "\xef\xbb\xbf"
             "0",
             0);
       },
       "keyseq-cli: KEY.TXT:1: '\\xef\\xbb\\xbf0' is not a valid integer "
       "value: the file begins with a UTF-8 byte order mark.\n"},
      {[] {
         throw KeyLineError(
             "\xff\xfe"
             "0",
             0);
       },
       "keyseq-cli: KEY.TXT:1: '\\xff\\xfe0' is not a valid integer value: "
       "the file is UTF-16 text.\n"},
      {[] {
         throw KeyLineError(
             "\xef\xbb\xbf"
             "0",
             4);
       },
       "keyseq-cli: KEY.TXT:5: '\\xef\\xbb\\xbf0' is not a valid integer "
       "value.\n"},
      {[] { throw CreateError("12.TXT"); },
       "keyseq-cli: Cannot create file 12.TXT.\n"},
      {[] { throw CreateError("12.TXT", SystemCause(EISDIR)); },
       "keyseq-cli: Cannot create file 12.TXT: Is a directory.\n"},
      {[] { throw OpenError("KEY.TXT", kHeldOpenCause); },
       "keyseq-cli: Cannot open file KEY.TXT: another program has the file "
       "open.\n"},
      {[] { throw WriteError(SystemCause(ENOSPC)); },
       "keyseq-cli: Stream write error: No space left on device.\n"},
      {[] {
         throw CreateError("20.TXT", "the file has other names (hard links)");
       },
       "keyseq-cli: Cannot create file 20.TXT: the file has other names (hard "
       "links).\n"},
      {[] { throw WriteError("it ends with a stop."); },
       "keyseq-cli: Stream write error: it ends with a stop.\n"},
      {[] { throw Error("a message of its own (no cause)"); },
       "keyseq-cli: a message of its own (no cause).\n"},
      {[] { throw std::bad_alloc(); }, "keyseq-cli: out of memory.\n"},
      {[] { throw std::runtime_error("odd failure"); },
       "keyseq-cli: odd failure.\n"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& error) {
      EXPECT_EQ(
          WrittenToPipe([&](int fd) { return WriteErrorLine(fd, error); }),
          c.line);
    }
  }
}

}  // namespace
}  // namespace keyseq::cli

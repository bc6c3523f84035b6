#include "tests/support/pipe_text_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace keyseq::testing {

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // EIO: a terminal's last other end has gone
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string WrittenToPipe(const std::function<bool(int fd)>& write) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(write(ends[1]));
  ::close(ends[1]);
  return ReadToEnd(ends[0]);
}

}  // namespace keyseq::testing

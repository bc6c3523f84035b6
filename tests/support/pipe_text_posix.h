#ifndef KEYSEQ_TESTS_SUPPORT_PIPE_TEXT_POSIX_H_
#define KEYSEQ_TESTS_SUPPORT_PIPE_TEXT_POSIX_H_

// Test support: the text a descriptor or a write gives through a pipe.

#include <functional>
#include <string>

namespace keyseq::testing {

/// Everything `fd` gives until its end; closes it.
std::string ReadToEnd(int fd);

/// What `write` puts into the write end of a fresh pipe that it is given;
/// fails the test when `write` returns false.
std::string WrittenToPipe(const std::function<bool(int fd)>& write);

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_PIPE_TEXT_POSIX_H_

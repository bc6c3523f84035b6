#ifndef KEYSEQ_CLI_GATHER_WRITE_H_
#define KEYSEQ_CLI_GATHER_WRITE_H_

// One gathering write of many pieces, a body per system.

#include <cstddef>

namespace keyseq::cli {

/// One piece of a text that GatherWrite writes: `size` bytes at `data`.
struct Piece {
  const char* data;
  std::size_t size;
};

/// Writes the `count` pieces of `pieces` to descriptor `fd` in one call of
/// the system, the gathering write that DescriptorWriter is built on: POSIX
/// writev, or on Windows one WriteFile of the pieces joined. Returns the
/// bytes written, which may be fewer than given, or -1 with errno set. On
/// Windows the text is ANSI code page text, written whole or not at all as
/// WriteConsoleText writes it: through a console's wide API, so that 8-bit
/// text reads as it does in a window, and to a file or a pipe in the code
/// page its reader expects.
long GatherWrite(int fd, const Piece* pieces, std::size_t count);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_GATHER_WRITE_H_

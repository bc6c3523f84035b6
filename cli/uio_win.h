#ifndef KEYSEQ_CLI_UIO_WIN_H_
#define KEYSEQ_CLI_UIO_WIN_H_

#include <sys/types.h>

#include <cstddef>

/// The gathering write that DescriptorWriter is built on, for Windows,
/// which has none of its own.
struct iovec {
  void* iov_base;
  std::size_t iov_len;
};

/// Writes the `count` pieces of `pieces` to descriptor `fd` in one call of
/// the system; returns the bytes written, or -1 with errno set. Text bound
/// for a console is taken as ANSI code page text and shown through the
/// console's wide API, so that 8-bit text reads as it does in a window.
ssize_t writev(int fd, const iovec* pieces, int count);

#endif  // KEYSEQ_CLI_UIO_WIN_H_

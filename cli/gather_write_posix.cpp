#include "cli/gather_write.h"

#include <sys/uio.h>

namespace keyseq::cli {

long GatherWrite(int fd, const Piece* pieces, std::size_t count) {
  // DescriptorWriter gathers at most kMaxPieces (64) pieces, far below
  // IOV_MAX (1024 on Linux); a longer list goes in parts, as a short write.
  constexpr std::size_t kMost = 64;
  iovec vectors[kMost];
  const std::size_t n = count < kMost ? count : kMost;
  for (std::size_t i = 0; i < n; ++i) {
    vectors[i].iov_base = const_cast<char*>(pieces[i].data);
    vectors[i].iov_len = pieces[i].size;
  }
  return ::writev(fd, vectors, static_cast<int>(n));
}

}  // namespace keyseq::cli

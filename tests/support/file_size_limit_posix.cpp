#include "tests/support/file_size_limit_posix.h"

namespace keyseq::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
  rlimit limit = saved_;
  limit.rlim_cur = bytes;
  in_force_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (in_force_) ::setrlimit(RLIMIT_FSIZE, &saved_);
}

}  // namespace keyseq::testing

#ifndef KEYSEQ_TESTS_SUPPORT_FILE_SIZE_LIMIT_POSIX_H_
#define KEYSEQ_TESTS_SUPPORT_FILE_SIZE_LIMIT_POSIX_H_

// Test support: the file size limit lowered, as a disk that fills up.

#include <sys/resource.h>

namespace keyseq::testing {

/// Lowers this process's file size limit (RLIMIT_FSIZE, the soft one) to
/// `bytes` for its lifetime, so that a write stops there as on a disk that
/// fills up: a limit that binds root too. SIGXFSZ keeps its action; the
/// file system under test must keep it from ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  /// Restores the limit there was before.
  ~FileSizeLimit();
  /// True when the lower limit was set.
  bool in_force() const { return in_force_; }

 private:
  rlimit saved_{};
  bool in_force_ = false;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_FILE_SIZE_LIMIT_POSIX_H_

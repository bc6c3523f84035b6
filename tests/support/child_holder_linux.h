#ifndef KEYSEQ_TESTS_SUPPORT_CHILD_HOLDER_LINUX_H_
#define KEYSEQ_TESTS_SUPPORT_CHILD_HOLDER_LINUX_H_

// Test support: a child process that holds a file open.

#include <sys/types.h>

#include <string>

namespace keyseq::testing {

/// A child process that holds a file open (for reading, for writing, or
/// for both) until this object ends: another process's open, which binds
/// root too. Opened for both, a FIFO is held at once, without waiting for
/// the other end: a writer that never writes, and a reader. With a lease
/// the child opens the file for reading and takes a read or a write lease
/// on it, as a file server does, and gives the lease up (keeping the file
/// open) when the kernel asks, at another process's conflicting open.
class ChildHolder {
 public:
  enum class Mode { kRead, kWrite, kReadWrite, kReadLease, kWriteLease };
  /// kNow opens the file at once; kOnOpen forks the child now and opens
  /// the file only on Open(), so that the child has none of the
  /// descriptors this process opens meanwhile.
  enum class When { kNow, kOnOpen };
  ChildHolder(const std::string& name, Mode mode, When when = When::kNow);
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;
  ~ChildHolder();
  /// Has the child open the file; returns once its open has returned, with
  /// holding(). Open() again does nothing.
  bool Open();
  /// True once the child has the file open.
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int ready_fd_ = -1;
  int release_fd_ = -1;
  bool holding_ = false;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_CHILD_HOLDER_LINUX_H_

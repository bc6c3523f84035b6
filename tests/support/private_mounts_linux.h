#ifndef KEYSEQ_TESTS_SUPPORT_PRIVATE_MOUNTS_LINUX_H_
#define KEYSEQ_TESTS_SUPPORT_PRIVATE_MOUNTS_LINUX_H_

// Test support: mounts of one test, faults that bind root.

#include <cstddef>
#include <string>
#include <vector>

namespace keyseq::testing {

/// Mounts for one test: faults that bind root, such as /dev/full over a
/// file or a disk that is nearly full. They are made in a mount namespace of
/// this process only, so none can outlive the process or show outside it,
/// and each is unmounted when this object ends. Where the machine does not
/// allow mounting, every call returns false and changes nothing; the test
/// then skips.
class PrivateMounts {
 public:
  PrivateMounts() = default;
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;
  ~PrivateMounts();

  /// Mounts `source` (a file or device) over the existing file `target`.
  bool BindOver(const std::string& source, const std::string& target);
  /// Mounts a tmpfs of `bytes` on the existing folder `point`.
  bool MountTmpfs(const std::string& point, std::size_t bytes);
  /// Shows the folder `folder` a second time at the existing folder
  /// `point`, read-only, as another file system (an overlay): its files are
  /// the same, with their names, sizes and times, under other device
  /// numbers, as a FUSE view or NFS shows them. `empty` is an empty folder
  /// the overlay needs as its second layer.
  bool MountView(const std::string& folder, const std::string& empty,
                 const std::string& point);
  /// Enters the mount namespace these mounts are made in, for mounts that a
  /// program started from here makes (a FUSE server): they too then show
  /// only to this process and its children, and end with them.
  bool EnterOwnNamespace();

 private:
  bool entered_ = false;
  std::vector<std::string> points_;  // absolute, in mount order
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_PRIVATE_MOUNTS_LINUX_H_

#ifndef KEYSEQ_PLATFORM_FILE_SYSTEM_POLICY_H_
#define KEYSEQ_PLATFORM_FILE_SYSTEM_POLICY_H_

// What the two bodies of RealFileSystem() share, file_system_linux.cpp and
// file_system_win.cpp: the words of every refusal that is keyseq's own
// rather than the system's (but a sharing conflict's, see below), the read of a
// file whose size may be wrong or unknown, the cause of a short write, the
// memory of the key file, and the handle that is closed however a call ends.
// Only system-independent code belongs here; a body holds the system's calls
// and decides, from what they tell, which refusal applies. Included by the
// bodies, never by a front end; the tests check the words against a table of
// their own (tests/support/refusal_causes.h), so that a change here shows.

#include <algorithm>
#include <cstddef>
#include <string>

namespace keyseq::file_system_policy {

/// The causes of the refusals that are keyseq's own. Each is the cause of
/// an OpenError or CreateError ("Cannot create file 5.TXT: CAUSE"); a
/// cause that only one system can meet says so. The one that lives
/// elsewhere is a sharing conflict's, kHeldOpenCause, in
/// platform/exceptions.h beside the errors: the tests' file systems
/// (tests/support/memory_file_system.cpp) refuse with it too, and they do
/// not include the bodies' policy.
inline constexpr const char* kOtherNamesCause =
    "the file has other names (hard links)";
inline constexpr const char* kKeyFileCause = "the file is the key file";
inline constexpr const char* kReadOnlyCause = "the file is read-only";
/// POSIX: the name is a symbolic link, never followed.
inline constexpr const char* kSymbolicLinkCause = "the name is a symbolic link";
/// Windows: the name is a symbolic link, a junction or a mount point.
inline constexpr const char* kLinkOrJunctionCause =
    "the name is a symbolic link or junction";
/// Windows: the name is a folder (POSIX says it in the system's words).
inline constexpr const char* kFolderCause = "the name is a folder";
/// Windows: the handle is not a disk file (a console, a pipe, a device).
inline constexpr const char* kNotDiskFileCause =
    "the name is not a file on a disk";
/// POSIX: a file is mounted over the name (a bind mount).
inline constexpr const char* kMountPointCause = "the file is a mount point";
/// POSIX: the name led to another directory entry once the file was open.
inline constexpr const char* kNameMovedCause =
    "the name was changed while the file was opened";
/// POSIX: a file of another user in a folder that others may write to and
/// that only owners may delete from (a sticky folder such as /tmp), which
/// has no counterpart on Windows.
inline constexpr const char* kSharedFolderCause =
    "the file belongs to another user in a shared folder";
/// POSIX: the name came and went at each of a few tries.
inline constexpr const char* kNameFlickersCause =
    "the name keeps appearing and disappearing";
/// POSIX: files that are neither read as a key nor written.
inline constexpr const char* kFifoCause = "the file is a FIFO (named pipe)";
inline constexpr const char* kSocketCause = "the file is a socket";
inline constexpr const char* kDeviceCause = "the file is a device";
inline constexpr const char* kNotRegularCause =
    "the file is not a regular file";

/// The cause of a write that took `written` of `size` bytes without an
/// error: "only WRITTEN of SIZE bytes were written".
std::string ShortWriteCause(std::size_t written, std::size_t size);

/// Adds to `cause`, a failed write's cause or empty after a whole write,
/// that the old content after the text stays because cutting it off failed
/// for the system's reason `reason`: after a whole write the cause becomes
/// "the old content could not be cut off (REASON)", after a failed one
/// "CAUSE; old content is left after the part written (REASON)".
void AddOldContentLeft(std::string& cause, const std::string& reason);

/// Grain in which a file of unknown size (a pipe, a device, /proc) is read.
inline constexpr std::size_t kReadChunk = 64 * 1024;

/// Replaces `content` with at most `limit` bytes read by `read_some`, the
/// system's read: `read_some(into, room)` reads at most `room` bytes to
/// `into` and returns how many, 0 at the end, or throws (ReadError), and
/// `content` is then empty. A file whose size is known (`known_size` > 0)
/// is read in one piece of that size plus one byte, so that the end shows
/// at once; any other, or one that grew, grows in chunks up to the limit.
template <typename ReadSome>
void ReadGrowing(std::size_t limit, unsigned long long known_size,
                 std::string& content, ReadSome read_some) {
  std::size_t want = kReadChunk;
  if (known_size > 0) {
    want = static_cast<std::size_t>(
        std::min<unsigned long long>(known_size + 1, limit));
  }
  content.resize(std::min(want, limit));
  std::size_t length = 0;
  try {
    while (length < limit) {
      if (length == content.size()) {
        content.resize(std::min(limit, std::max(length * 2, kReadChunk)));
      }
      const std::size_t got =
          read_some(&content[length], content.size() - length);
      if (got == 0) break;
      length += got;
    }
  } catch (...) {
    content.clear();
    throw;
  }
  content.resize(length);
}

/// A handle of the system's that is closed however the scope is left.
/// `Traits` gives its type `Value`, `static Value Invalid()` and
/// `static bool Close(Value)`, true when the close succeeded.
template <typename Traits>
class ClosingHandle {
 public:
  using Value = typename Traits::Value;
  explicit ClosingHandle(Value value) : value_(value) {}
  ClosingHandle(const ClosingHandle&) = delete;
  ClosingHandle& operator=(const ClosingHandle&) = delete;
  ~ClosingHandle() {
    if (valid()) Traits::Close(value_);
  }
  bool valid() const { return value_ != Traits::Invalid(); }
  Value get() const { return value_; }
  /// Gives the handle up without closing it.
  void Release() { value_ = Traits::Invalid(); }
  /// Closes now and reports whether the close succeeded; a failed close
  /// can mean that written data never reached the disk.
  bool Close() {
    const Value value = value_;
    value_ = Traits::Invalid();
    return Traits::Close(value);
  }

 private:
  Value value_;
};

/// How the identity of a file about to be written compares with that of
/// the file read last.
enum class Sameness {
  kOther,    // another file
  kNumbers,  // the same numbers, which a file may take once the key is gone
  kView,     // the same file shown through another view of its folder
};

/// The file that ReadFile read last, which WriteFile never writes: the
/// `Name` it was asked for and the `Identity` of the file that name led
/// to. `Identity::Compare(const Identity& read)` tells a file's Sameness to
/// the file read.
template <typename Name, typename Identity>
class LastRead {
 public:
  void Forget() { name_.clear(); }
  void Remember(const Name& name, const Identity& identity) {
    name_ = name;
    identity_ = identity;
  }
  /// True when `file` is the file read last. Where only the numbers match,
  /// `still_leads(name, identity)` asks the system whether the name read
  /// still leads to that file, which tells the key from a file that took
  /// its numbers after the key was deleted or replaced.
  template <typename StillLeads>
  bool Is(const Identity& file, StillLeads still_leads) const {
    if (name_.empty()) return false;
    switch (file.Compare(identity_)) {
      case Sameness::kOther:
        return false;
      case Sameness::kView:
        return true;
      case Sameness::kNumbers:
        break;
    }
    return still_leads(name_, identity_);
  }

 private:
  Name name_;
  Identity identity_{};
};

}  // namespace keyseq::file_system_policy

#endif  // KEYSEQ_PLATFORM_FILE_SYSTEM_POLICY_H_

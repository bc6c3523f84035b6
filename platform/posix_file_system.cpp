// The disk through POSIX, with file leases standing in for the share modes
// of an open: a read lease keeps writers away while the key file is read, a
// write lease proves that nobody else has an output file open before it is
// emptied. An output file is only ever a file of one name, reached without
// a symbolic link, that is not the file just read, so a folder that others
// can write to cannot turn a run against files elsewhere or against its key.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_system.h"

namespace keyseq {

namespace {

// Grain in which a file of unknown size (a pipe, a device, /proc) is read.
constexpr std::size_t kReadChunk = 64 * 1024;

// A descriptor that is closed however the scope is left.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// Sets `signal_number` to be ignored if it still has its default action; a
// handler or an ignore set by whoever started the process stays as it is.
void IgnoreIfDefault(int signal_number) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) == 0 &&
      !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(signal_number, &ignore, nullptr);
  }
}

// SIGIO reaches a lease holder whose file another process opens; SIGXFSZ
// reaches a process whose write meets the file size limit. By default both
// end the process; ignored, the one changes nothing and the other turns into
// a short write, which is reported as a write error.
void IgnoreFileSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    IgnoreIfDefault(SIGIO);
    IgnoreIfDefault(SIGXFSZ);
  });
}

enum class Lease { kHeld, kConflict, kUnavailable };

// Takes a lease of `type` (F_RDLCK or F_WRLCK) on `fd`. EAGAIN means another
// descriptor conflicts with it; every other refusal means the lease is not
// to be had here, and the caller goes on without.
Lease TakeLease(int fd, int type) {
  if (::fcntl(fd, F_SETLEASE, type) == 0) return Lease::kHeld;
  return errno == EAGAIN ? Lease::kConflict : Lease::kUnavailable;
}

// Clears O_NONBLOCK, which was only wanted for the open: it keeps the open
// from waiting on a FIFO or on another process's lease. Regular files
// ignore the flag, so they are spared the two calls.
void MakeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
}

// The causes of the refusals that are keyseq's own rather than the system's.
constexpr const char* kSymbolicLinkCause = "the name is a symbolic link";
constexpr const char* kOtherNamesCause =
    "the file has other names (hard links)";
constexpr const char* kKeyFileCause = "the file is the key file";
constexpr const char* kReadOnlyCause = "the file is read-only";

// The cause of an open that failed with `error_number`. With O_NOFOLLOW,
// ELOOP means that the name itself is a symbolic link, which the system's
// words ("Too many levels of symbolic links") do not say.
std::string OpenCause(const std::string& name, int error_number) {
  struct stat st {};
  if (error_number == ELOOP && ::lstat(name.c_str(), &st) == 0 &&
      S_ISLNK(st.st_mode)) {
    return kSymbolicLinkCause;
  }
  return SystemCause(error_number);
}

// The file that ReadFile read last: the name it was asked for and the file
// (device and inode) that the name led to.
class LastRead {
 public:
  void Forget() { name_.clear(); }
  void Remember(const std::string& name, const struct stat& st) {
    name_ = name;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  // True when `st` is that file and the name still leads to it. Asking the
  // name again tells the key file from a file that merely took its inode
  // number after the key was deleted or replaced.
  bool Is(const struct stat& st) const {
    if (name_.empty() || st.st_dev != device_ || st.st_ino != inode_) {
      return false;
    }
    struct stat now {};
    return ::stat(name_.c_str(), &now) == 0 && now.st_dev == device_ &&
           now.st_ino == inode_;
  }

 private:
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override {
    IgnoreFileSignals();
    content.clear();
    last_read_.Forget();
    Descriptor fd(
        ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) throw OpenError(name, SystemCause(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw OpenError(name, SystemCause(errno));
    if (S_ISDIR(st.st_mode)) throw OpenError(name, SystemCause(EISDIR));
    if (TakeLease(fd.get(), F_RDLCK) == Lease::kConflict) {
      throw OpenError(name, kHeldOpenCause);
    }
    last_read_.Remember(name, st);
    if (!S_ISREG(st.st_mode)) MakeBlocking(fd.get());

    // A regular file is read in one piece: its size plus one byte, so that
    // the end shows at once. Anything else grows in chunks up to the limit.
    std::size_t want = kReadChunk;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      want = static_cast<std::size_t>(st.st_size) + 1;
    }
    content.resize(std::min(want, limit));
    std::size_t length = 0;
    while (length < limit) {
      if (length == content.size()) {
        content.resize(std::min(limit, std::max(length * 2, kReadChunk)));
      }
      ssize_t n = ::read(fd.get(), &content[length], content.size() - length);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error_number = errno;
        content.clear();
        throw ReadError(SystemCause(error_number));
      }
      if (n == 0) break;
      length += static_cast<std::size_t>(n);
    }
    content.resize(length);
    // Closing the descriptor releases the lease.
  }

  void WriteFile(const std::string& name, std::string_view content) override {
    IgnoreFileSignals();
    bool created = false;
    Descriptor fd(OpenForWriting(name, created));
    // True when the file holds old bytes until the write is complete.
    const bool overwrites =
        !created && PrepareExisting(name, fd.get(), content.size());

    ssize_t n;
    do {
      n = ::write(fd.get(), content.data(), content.size());
    } while (n < 0 && errno == EINTR);
    const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::string cause;
    if (n < 0) {
      cause = SystemCause(errno);
    } else if (written < content.size()) {
      cause = "only " + std::to_string(written) + " of " +
              std::to_string(content.size()) + " bytes were written";
    }
    if (written < content.size() && overwrites) {
      // What follows the part that reached the file is the old content:
      // cut it off, so the file holds only the part that reached it.
      int cut;
      do {
        cut = ::ftruncate(fd.get(), static_cast<off_t>(written));
      } while (cut != 0 && errno == EINTR);
      if (cut != 0) {
        cause += "; old content is left after the part written (" +
                 SystemCause(errno) + ")";
      }
    }
    // A close that fails can mean the data never reached the disk.
    const bool closed = fd.Close();
    if (written < content.size()) throw WriteError(cause);
    if (!closed) throw WriteError(SystemCause(errno));
  }

 private:
  static constexpr int kWriteFlags =
      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

  // Opens `name` for writing, never emptying it and never through a
  // symbolic link: a link is refused, dangling or not, so nothing is
  // created or changed where it points. Sets `created` when this call made
  // the file: nobody else can have it open then, and it is no other file,
  // so it needs none of the checks of an existing file. A run writes into a
  // folder that is either fresh or full of an earlier run's files, so the
  // way the previous file took is tried first, which saves a failed call per
  // file.
  int OpenForWriting(const std::string& name, bool& created) {
    // Each failed try means the name came or went since the one before;
    // a few tries settle any race short of another program that keeps
    // creating and removing the name.
    for (int tries = 0; tries < 4; ++tries) {
      if (expect_existing_) {
        int fd = ::open(name.c_str(), kWriteFlags | O_NOFOLLOW);
        if (fd >= 0) return fd;
        if (errno != ENOENT) throw CreateError(name, OpenCause(name, errno));
        expect_existing_ = false;
      } else {
        // O_EXCL fails on any existing name, a symbolic link included.
        int fd = ::open(name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
          created = true;
          return fd;
        }
        if (errno != EEXIST) throw CreateError(name, SystemCause(errno));
        expect_existing_ = true;
      }
    }
    throw CreateError(name, "the name keeps appearing and disappearing");
  }

  // Makes sure that an existing file may be replaced by `new_size` bytes.
  // A file longer than that is emptied; a shorter one is overwritten in
  // place, which spares the file system freeing its blocks only to take
  // them again, and the result is the same. Returns true in that case:
  // until the write is complete the file still holds old bytes.
  bool PrepareExisting(const std::string& name, int fd, std::size_t new_size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw CreateError(name, SystemCause(errno));
    // Writing into the file read last would overwrite a run's own input:
    // its key file, reached under another name through a link.
    if (last_read_.Is(st)) throw CreateError(name, kKeyFileCause);
    const bool regular = S_ISREG(st.st_mode);
    // A file with other names is shared with whatever those names belong
    // to, perhaps outside this folder; writing it would change them all.
    if (regular && st.st_nlink > 1) throw CreateError(name, kOtherNamesCause);
    // Root may write a file whose write bits are all clear; keyseq honours
    // them as a read-only mark for everyone.
    if (regular && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      throw CreateError(name, kReadOnlyCause);
    }
    // The lease is refused while any other descriptor is open on the file,
    // so the file is changed only once nobody else has it open.
    if (TakeLease(fd, F_WRLCK) == Lease::kConflict) {
      throw CreateError(name, kHeldOpenCause);
    }
    if (!regular) {
      MakeBlocking(fd);
      return false;
    }
    if (static_cast<std::size_t>(st.st_size) > new_size) {
      if (::ftruncate(fd, 0) != 0) throw CreateError(name, SystemCause(errno));
      return false;
    }
    return st.st_size > 0;
  }

  // Whether the previous file written existed already. Keyseq runs on one
  // thread; this is a hint, right or wrong, never a rule.
  bool expect_existing_ = false;
  // The file that the last ReadFile opened, which WriteFile never writes.
  LastRead last_read_;
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace keyseq

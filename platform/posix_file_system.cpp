// The disk through POSIX, with file leases standing in for the share modes
// of an open: a read lease keeps writers away while the key file is read, a
// write lease proves that nobody else has an output file open before it is
// emptied.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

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

void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 &&
        !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGIO, &ignore, nullptr);
    }
  });
}

enum class Lease { kHeld, kConflict, kUnavailable };

// Takes a lease of `type` (F_RDLCK or F_WRLCK) on `fd`. EAGAIN means another
// descriptor conflicts with it; every other refusal means the lease is not
// to be had here, and the caller goes on without.
Lease TakeLease(int fd, int type) {
  IgnoreLeaseBreakSignal();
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

class PosixFileSystem final : public FileSystem {
 public:
  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override {
    content.clear();
    Descriptor fd(::open(name.c_str(),
                         O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) throw OpenError(name, SystemCause(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw OpenError(name, SystemCause(errno));
    if (S_ISDIR(st.st_mode)) throw OpenError(name, SystemCause(EISDIR));
    if (TakeLease(fd.get(), F_RDLCK) == Lease::kConflict) {
      throw OpenError(name, kHeldOpenCause);
    }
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
    bool created = false;
    Descriptor fd(OpenForWriting(name, created));
    // True when the file holds old bytes until the write is complete.
    const bool overwrites = !created && PrepareExisting(name, fd.get(), content.size());

    ssize_t n;
    do {
      n = ::write(fd.get(), content.data(), content.size());
    } while (n < 0 && errno == EINTR);
    const int write_errno = n < 0 ? errno : 0;
    const bool complete = n >= 0 && static_cast<std::size_t>(n) == content.size();
    if (!complete && overwrites) {
      // What follows the part that reached the file is the old content:
      // cut it off, so the file holds only the part that reached it.
      (void)::ftruncate(fd.get(), n > 0 ? n : 0);
    }
    // A close that fails can mean the data never reached the disk.
    const bool closed = fd.Close();
    if (!complete) {
      throw WriteError(write_errno != 0 ? SystemCause(write_errno) : std::string());
    }
    if (!closed) throw WriteError(SystemCause(errno));
  }

 private:
  static constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

  // Opens `name` for writing, never emptying it. Sets `created` when this
  // call made the file: nobody else can have it open then, so it needs none
  // of the checks of an existing file. A run writes into a folder that is
  // either fresh or full of an earlier run's files, so the way the previous
  // file took is tried first, which saves a failed call per file.
  int OpenForWriting(const std::string& name, bool& created) {
    if (expect_existing_) {
      int fd = ::open(name.c_str(), kWriteFlags);
      if (fd >= 0) return fd;
      if (errno != ENOENT) throw CreateError(name, SystemCause(errno));
    }
    int fd = ::open(name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      expect_existing_ = false;
      return fd;
    }
    if (errno != EEXIST) throw CreateError(name, SystemCause(errno));
    expect_existing_ = true;
    // The name exists, or came and went between two calls, or is a link to
    // a file yet to be made: the general open, which creates through links.
    fd = ::open(name.c_str(), kWriteFlags | O_CREAT, 0666);
    if (fd < 0) throw CreateError(name, SystemCause(errno));
    return fd;
  }

  // Makes sure that an existing file may be replaced by `new_size` bytes.
  // A file longer than that is emptied; a shorter one is overwritten in
  // place, which spares the file system freeing its blocks only to take
  // them again, and the result is the same. Returns true in that case:
  // until the write is complete the file still holds old bytes.
  static bool PrepareExisting(const std::string& name, int fd, std::size_t new_size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw CreateError(name, SystemCause(errno));
    const bool regular = S_ISREG(st.st_mode);
    // Root may write a file whose write bits are all clear; keyseq honours
    // them as a read-only mark for everyone.
    if (regular && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      throw CreateError(name, "the file is read-only");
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
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace keyseq

// The disk through POSIX, with file leases standing in for the share modes
// of an open: a read lease keeps writers away while the key file is read, a
// write lease proves that nobody else has an output file open before it is
// overwritten. An output file is only ever new or a regular file of one
// name, reached without a symbolic link, that is no mount point and not the
// file just read, checked on the very file that is then written, so a
// folder that others can write to cannot turn a run against files
// elsewhere, devices or its key. In a folder that nobody but the running
// user and root can change, the same checks are made on the descriptor of
// a direct open, which spares the calls that only a racer makes necessary.
// docs/file-safety.md lists the steps in order, each with what it stops,
// and the limits.

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>  // renameat2
#include <limits>
#include <mutex>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/file_system_policy.h"

namespace keyseq {

namespace {

using file_system_policy::AddOldContentLeft;
using file_system_policy::ClosingHandle;
using file_system_policy::kDeviceCause;
using file_system_policy::kFifoCause;
using file_system_policy::kKeyFileCause;
using file_system_policy::kMountPointCause;
using file_system_policy::kNameFlickersCause;
using file_system_policy::kNameMovedCause;
using file_system_policy::kNotRegularCause;
using file_system_policy::kOtherNamesCause;
using file_system_policy::kReadOnlyCause;
using file_system_policy::kSharedFolderCause;
using file_system_policy::kSocketCause;
using file_system_policy::kSymbolicLinkCause;
using file_system_policy::LastRead;
using file_system_policy::ReadGrowing;
using file_system_policy::Sameness;
using file_system_policy::ShortWriteCause;

// A descriptor, closed however the scope is left. A close interrupted by a
// signal has closed the descriptor all the same.
struct DescriptorTraits {
  using Value = int;
  static int Invalid() { return -1; }
  static bool Close(int fd) { return ::close(fd) == 0 || errno == EINTR; }
};
using Descriptor = ClosingHandle<DescriptorTraits>;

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

// Why a file of type `mode` is neither read as a key nor written: only a
// regular file is written, and a key that could make the read wait forever
// (a FIFO, a socket) is not read. Empty for a regular file.
std::string SpecialFileCause(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return {};
    case S_IFDIR:
      return SystemCause(EISDIR);
    case S_IFLNK:
      return kSymbolicLinkCause;
    case S_IFIFO:
      return kFifoCause;
    case S_IFSOCK:
      return kSocketCause;
    case S_IFCHR:
    case S_IFBLK:
      return kDeviceCause;
    default:
      return kNotRegularCause;
  }
}

// True when an open with O_NONBLOCK failed with `error_number` because
// another program holds a lease on the file (Samba, an NFS server's
// delegation): the kernel has asked it to give the lease up, and a
// blocking open would wait for that.
bool LeasedByAnother(int error_number) {
  return error_number == EWOULDBLOCK || error_number == EAGAIN;
}

// The cause of an open that failed with `error_number`. With O_NOFOLLOW,
// ELOOP means that the name itself is a symbolic link, which the system's
// words ("Too many levels of symbolic links") do not say; EWOULDBLOCK, a
// lease of another program, is a file held open.
std::string OpenCause(const std::string& name, int error_number) {
  struct stat st {};
  if (error_number == ELOOP && ::lstat(name.c_str(), &st) == 0 &&
      S_ISLNK(st.st_mode)) {
    return kSymbolicLinkCause;
  }
  if (LeasedByAnother(error_number)) return kHeldOpenCause;
  return SystemCause(error_number);
}

// The folder of this process's descriptors in /proc, opened once per
// process (a child made by fork opens its own), or -1 where /proc is not
// mounted. Going through it spares walking /proc/self at every call.
int g_process_descriptors = -1;
bool g_process_descriptors_open = false;

int ProcessDescriptors() {
  if (!g_process_descriptors_open) {
    static std::once_flag once;
    std::call_once(once, [] {
      ::pthread_atfork(nullptr, nullptr, [] {
        if (g_process_descriptors >= 0) ::close(g_process_descriptors);
        g_process_descriptors = -1;
        g_process_descriptors_open = false;
      });
    });
    g_process_descriptors =
        ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    g_process_descriptors_open = true;
  }
  return g_process_descriptors;
}

// The name of descriptor `fd` in ProcessDescriptors().
struct DescriptorName {
  explicit DescriptorName(int fd) {
    const auto end = std::to_chars(text, text + sizeof text - 1, fd).ptr;
    *end = '\0';
  }
  const char* c_str() const { return text; }
  char text[16];
};

// The path that `fd` was opened under, as the kernel resolved it (with
// " (deleted)" after it once that directory entry is removed), or empty
// where /proc cannot tell.
std::string OpenedPath(int fd) {
  const int folder = ProcessDescriptors();
  if (folder < 0) return {};
  char path[4096];
  const ssize_t n =
      ::readlinkat(folder, DescriptorName(fd).c_str(), path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof path) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What tells the file read last from others: its device and inode, and,
// for the same file shown through another mount under other numbers, its
// last name, size and times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string last_name;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};

  // A second mount of the same folder (a FUSE view, NFS) shows the file
  // under other numbers but with its name, size and times, the change time
  // to the nanosecond, which no program can set: those together tell it.
  Sameness Compare(const FileIdentity& read) const {
    if (device == read.device && inode == read.inode) return Sameness::kNumbers;
    if (last_name == read.last_name && size == read.size &&
        SameTime(modified, read.modified) && SameTime(changed, read.changed)) {
      return Sameness::kView;
    }
    return Sameness::kOther;
  }
};

// The identity of the file `st` describes, last named `last_name`.
FileIdentity IdentityOf(std::string last_name, const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.last_name = std::move(last_name);
  identity.size = st.st_size;
  identity.modified = st.st_mtim;
  identity.changed = st.st_ctim;
  return identity;
}

// True when `name` in the working folder still leads to the file `read`.
bool StillLeadsTo(const std::string& name, const FileIdentity& read) {
  struct stat now {};
  return ::stat(name.c_str(), &now) == 0 && now.st_dev == read.device &&
         now.st_ino == read.inode;
}

// What a run needs to know of the folder it writes in, and of who runs it.
struct Folder {
  // The running user, whose own files are written anywhere.
  uid_t user = 0;
  // The folder's owner, who may remove or rename any file in it.
  uid_t owner = 0;
  // Sticky, and writable by others than its owner (like /tmp): anyone may
  // put a file there, which only its owner and the folder's may then
  // rename or remove. Written, such a file would stay its planter's, to
  // read and change after the run; it is refused.
  bool shared_sticky = false;
  // Nobody but the running user and root can change the folder's names:
  // no other party can swap, link or plant one between a check and a
  // write, so a file is opened by its name and checked on the descriptor.
  bool trusted = false;
};

// True for the file systems of this machine's kernel that keep owners and
// permission bits and enforce them as they report them. FUSE and network
// file systems are not among them: their server resolves names and may map
// owners (sshfs shows the server's numbers), and may report what it does
// not enforce.
bool ReportsOwnersHonestly(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Judges the folder `path` for a run by the running user. It is trusted
// when it belongs to that user or to root and no one else may write to it:
// no group or other write bit. Where the folder has an access control list,
// its group bits are the list's mask, which bounds every entry for another
// user or group; a write bit there means one of them may write.
Folder JudgeFolder(const char* path) {
  Folder folder;
  folder.user = ::geteuid();
  struct statx st {};
  if (::statx(AT_FDCWD, path, 0, STATX_TYPE | STATX_MODE | STATX_UID, &st) !=
      0) {
    return folder;  // then no file in it can be opened either
  }
  folder.owner = st.stx_uid;
  const bool others_write = st.stx_mode & (S_IWGRP | S_IWOTH);
  folder.shared_sticky = (st.stx_mode & S_ISVTX) && others_write;
  struct statfs fs {};
  folder.trusted = S_ISDIR(st.stx_mode) && !others_write &&
                   (folder.owner == folder.user || folder.owner == 0) &&
                   ::statfs(path, &fs) == 0 && ReportsOwnersHonestly(fs);
  return folder;
}

// Retries `call` while it fails with EINTR.
template <typename Call>
auto Restarting(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

class PosixFileSystem final : public FileSystem {
 public:
  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override {
    IgnoreFileSignals();
    content.clear();
    last_read_.Forget();
    // A run reads its key first: the folder is judged again for its writes.
    folder_judged_ = false;
    Descriptor fd(Restarting([&] {
      return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }));
    if (fd.get() < 0) {
      const int error_number = errno;
      struct stat st {};
      // A socket cannot be opened at all; say what it is.
      if (error_number == ENXIO && ::stat(name.c_str(), &st) == 0 &&
          S_ISSOCK(st.st_mode)) {
        throw OpenError(name, SpecialFileCause(st.st_mode));
      }
      if (LeasedByAnother(error_number)) throw OpenError(name, kHeldOpenCause);
      throw OpenError(name, SystemCause(error_number));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw OpenError(name, SystemCause(errno));
    // A FIFO waits for its writer as long as the writer likes; a window
    // would freeze on it.
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      throw OpenError(name, SpecialFileCause(st.st_mode));
    }
    if (TakeLease(fd.get(), F_RDLCK) == Lease::kConflict) {
      throw OpenError(name, kHeldOpenCause);
    }
    const std::string path = OpenedPath(fd.get());
    last_read_.Remember(name, IdentityOf(path.substr(path.rfind('/') + 1), st));
    if (!S_ISREG(st.st_mode)) MakeBlocking(fd.get());

    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    ReadGrowing(limit, sized ? static_cast<unsigned long long>(st.st_size) : 0,
                content, [&](char* into, std::size_t room) {
                  const ssize_t n =
                      Restarting([&] { return ::read(fd.get(), into, room); });
                  if (n < 0) throw ReadError(SystemCause(errno));
                  return static_cast<std::size_t>(n);
                });
    // Closing the descriptor releases the lease.
  }

  void WriteFile(const std::string& name, std::string_view content) override {
    IgnoreFileSignals();
    off_t old_size = 0;
    Descriptor fd(OpenForWriting(name, FolderOf(name), old_size));

    // A write cut short (a file size limit, a disk that filled up) is
    // followed by one of the rest, which then fails with the system's
    // reason; a write that takes nothing without one ends it too.
    std::size_t written = 0;
    std::string cause;
    while (written < content.size()) {
      const ssize_t n = Restarting([&] {
        return ::write(fd.get(), content.data() + written,
                       content.size() - written);
      });
      if (n < 0) {
        cause = SystemCause(errno);
        break;
      }
      if (n == 0) {
        cause = ShortWriteCause(written, content.size());
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    // The text went over the old one in place; what is left of the old
    // one after it, whether the write was whole or cut short, is cut off,
    // so the file holds exactly the bytes that reached it.
    if (old_size > static_cast<off_t>(written)) {
      const int cut = Restarting(
          [&] { return ::ftruncate(fd.get(), static_cast<off_t>(written)); });
      if (cut != 0) AddOldContentLeft(cause, SystemCause(errno));
    }
    // A close that fails can mean the data never reached the disk.
    const bool closed = fd.Close();
    if (!cause.empty()) throw WriteError(cause);
    if (!closed) throw WriteError(SystemCause(errno));
  }

 private:
  static constexpr int kWriteFlags =
      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // A size larger than any text, so that the file is always cut.
  static constexpr off_t kSizeUnknown = std::numeric_limits<off_t>::max();

  // Opens `name` for writing without emptying it, and only when it is new
  // or a regular file of one name that is no mount point and not the key;
  // sets `old_size` to what the file holds: 0 for a file this call made,
  // and kSizeUnknown where another program may still change it. A run writes
  // into a folder that is either fresh or full of an earlier run's files, so
  // the way the previous file took is tried first, which saves a failed call
  // per file.
  int OpenForWriting(const std::string& name, const Folder& folder,
                     off_t& old_size) {
    // Each failed try means the name came or went since the one before;
    // a few tries settle any race short of another program that keeps
    // creating and removing the name.
    for (int tries = 0; tries < 4; ++tries) {
      if (expect_existing_) {
        const int fd = folder.trusted ? OpenOwn(name, folder, old_size)
                                      : OpenExisting(name, folder, old_size);
        if (fd >= 0) return fd;
        expect_existing_ = false;
      } else {
        // O_EXCL fails on any existing name, a symbolic link included. The
        // new file is this call's own: nobody else can have it open, and
        // it is no other file, so it needs none of the checks below.
        const int fd = Restarting([&] {
          return ::open(name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0666);
        });
        if (fd >= 0) {
          old_size = 0;
          return fd;
        }
        if (errno != EEXIST) throw CreateError(name, SystemCause(errno));
        expect_existing_ = true;
      }
    }
    throw CreateError(name, kNameFlickersCause);
  }

  // Opens the existing file `name` for writing, or returns -1 when there is
  // no such name. Nothing but a regular file is ever opened: the name is
  // first taken with O_PATH, which opens no device, waits on no FIFO and,
  // with O_NOFOLLOW, takes a symbolic link itself; only once that shows a
  // regular file of one name is the very same file opened again for
  // writing, through the same directory entry. That entry must then still
  // stand at `name`: an entry that was removed never comes back, so the
  // file had one name, that entry, when its links were counted, and that
  // name is `name` now. A file linked in from elsewhere thus shows two
  // names, or its entry here is gone by the time it is asked for, and a
  // name swapped meanwhile leads to another entry: each is refused.
  int OpenExisting(const std::string& name, const Folder& folder,
                   off_t& old_size) {
    Descriptor path(Restarting(
        [&] { return ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (path.get() < 0) {
      if (errno == ENOENT) return -1;
      throw CreateError(name, SystemCause(errno));
    }
    struct statx file {};
    if (::statx(path.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS, &file) != 0) {
      throw CreateError(name, SystemCause(errno));
    }
    struct stat st = Check(name, folder, file);
    Descriptor fd(ReopenForWriting(name, path.get(), st));
    path.Close();
    // A name that another process is removing, or renaming another file
    // over, still leads to its file for a moment after the file has lost
    // that link: the count above may have read one while the entry still
    // stood. Such a change keeps the folder locked from the count's drop
    // until the entry is gone, and a rename of the name onto itself, which
    // changes nothing, waits for that lock; after it, an entry that was
    // going is gone, and StillNamed sees so. Its result is of no use: the
    // wait is. docs/file-safety.md says why it holds and where it was
    // checked.
    (void)::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, name.c_str(),
                      RENAME_NOREPLACE);
    if (!StillNamed(name, fd.get(), st))
      throw CreateError(name, kNameMovedCause);
    // The lease is refused while any other descriptor is open on the file,
    // so the file is changed only once nobody else has it open. Held, it
    // also makes any other open or truncate wait until this call is done,
    // so the size read now stays.
    old_size = kSizeUnknown;
    switch (TakeLease(fd.get(), F_WRLCK)) {
      case Lease::kConflict:
        throw CreateError(name, kHeldOpenCause);
      case Lease::kHeld:
        if (::fstat(fd.get(), &st) == 0) old_size = st.st_size;
        break;
      case Lease::kUnavailable:
        break;
    }
    const int opened = fd.get();
    fd.Release();
    return opened;
  }

  // Refuses the file `file`, found at `name` in `folder`, unless it is a
  // regular file of one name that is no mount point, not the key, not
  // another user's planted in a shared folder, and not read-only. Returns
  // what LastRead and ReopenForWriting compare: device, inode, size, times.
  struct stat Check(const std::string& name, const Folder& folder,
                    const struct statx& file) const {
    if (const std::string cause = SpecialFileCause(file.stx_mode);
        !cause.empty()) {
      throw CreateError(name, cause);
    }
    // A file mounted over the name (a bind mount) belongs elsewhere.
    if (file.stx_attributes_mask & file.stx_attributes &
        STATX_ATTR_MOUNT_ROOT) {
      throw CreateError(name, kMountPointCause);
    }
    struct stat st {};
    st.st_dev = makedev(file.stx_dev_major, file.stx_dev_minor);
    st.st_ino = file.stx_ino;
    st.st_size = static_cast<off_t>(file.stx_size);
    st.st_mtim = {file.stx_mtime.tv_sec, file.stx_mtime.tv_nsec};
    st.st_ctim = {file.stx_ctime.tv_sec, file.stx_ctime.tv_nsec};
    // Writing into the file read last would overwrite a run's own input:
    // its key file, reached under another name through a link.
    if (last_read_.Is(IdentityOf(name, st), StillLeadsTo)) {
      throw CreateError(name, kKeyFileCause);
    }
    // A file with other names is shared with whatever those names belong
    // to, perhaps outside this folder; writing it would change them all.
    if (file.stx_nlink > 1) throw CreateError(name, kOtherNamesCause);
    if (folder.shared_sticky && file.stx_uid != folder.user &&
        file.stx_uid != folder.owner) {
      throw CreateError(name, kSharedFolderCause);
    }
    // Root may write a file whose write bits are all clear; keyseq honours
    // them as a read-only mark for everyone.
    if ((file.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      throw CreateError(name, kReadOnlyCause);
    }
    return st;
  }

  // OpenExisting for a trusted folder, where no other party can change a
  // name between two calls: the name is opened for writing at once (never
  // through a link, never waiting, never as a controlling terminal) and the
  // descriptor gets every check of OpenExisting. A device or a FIFO with a
  // reader, which only the user or root can have put here, is thus opened
  // and then refused, never written. The lease is taken before the checks
  // so that the size read with them stays, and its refusal comes after
  // them, so that a file refused for two reasons names the same one as in
  // OpenExisting. An open that fails for any reason but a missing name (a
  // link, a folder, a socket, another program's lease, a device that says
  // it is busy) goes the full way, which names it as always.
  int OpenOwn(const std::string& name, const Folder& folder, off_t& old_size) {
    Descriptor fd(Restarting(
        [&] { return ::open(name.c_str(), kWriteFlags | O_NOFOLLOW); }));
    if (fd.get() < 0) {
      if (errno == ENOENT) return -1;
      return OpenExisting(name, folder, old_size);
    }
    const Lease lease = TakeLease(fd.get(), F_WRLCK);
    struct statx file {};
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &file) != 0) {
      throw CreateError(name, SystemCause(errno));
    }
    Check(name, folder, file);
    if (lease == Lease::kConflict) throw CreateError(name, kHeldOpenCause);
    old_size = lease == Lease::kHeld ? static_cast<off_t>(file.stx_size)
                                     : kSizeUnknown;
    const int opened = fd.get();
    fd.Release();
    return opened;
  }

  // Opens the file behind the O_PATH descriptor `path`, which `checked`
  // describes, for writing: the same file through the same directory entry,
  // whatever has happened to its name meanwhile. Where /proc is not mounted
  // the name is opened again instead (never through a link, never waiting),
  // and the descriptor it gives must be that very file, still of one name:
  // a name swapped to another file and back, before StillNamed looks,
  // would otherwise have that other file written. A device swapped in is
  // opened then, and refused unwritten.
  static int ReopenForWriting(const std::string& name, int path,
                              const struct stat& checked) {
    const int folder = ProcessDescriptors();
    if (folder >= 0) {
      const DescriptorName self(path);
      const int fd = Restarting(
          [&] { return ::openat(folder, self.c_str(), kWriteFlags); });
      if (fd < 0) throw CreateError(name, OpenCause(name, errno));
      return fd;
    }
    Descriptor fd(Restarting(
        [&] { return ::open(name.c_str(), kWriteFlags | O_NOFOLLOW); }));
    if (fd.get() < 0) throw CreateError(name, OpenCause(name, errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
      throw CreateError(name, SystemCause(errno));
    if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino ||
        opened.st_nlink != 1) {
      throw CreateError(name, kNameMovedCause);
    }
    const int opened_fd = fd.get();
    fd.Release();
    return opened_fd;
  }

  // The folder that `name` is in, judged once per run for the working
  // folder; a name in another folder (which a run never writes) has its
  // folder judged at each call.
  Folder FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
      return JudgeFolder(slash == 0 ? "/" : name.substr(0, slash).c_str());
    }
    if (!folder_judged_) {
      folder_ = JudgeFolder(".");
      folder_judged_ = true;
    }
    return folder_;
  }

  // True when the directory entry that `fd` was opened through still stands
  // at `name` in the working folder. /proc gives that entry's path (with
  // " (deleted)" after it once removed). Without /proc, true when `name`
  // leads to the file `st` describes, which a racer can beat by linking the
  // file in again.
  bool StillNamed(const std::string& name, int fd, const struct stat& st) {
    const std::string opened = OpenedPath(fd);
    if (opened.empty()) {
      struct stat named {};
      return ::fstatat(AT_FDCWD, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) ==
                 0 &&
             named.st_dev == st.st_dev && named.st_ino == st.st_ino;
    }
    // The working folder's path as last asked; asked again when it does
    // not fit, as after a change of folder.
    auto fits = [&] {
      return opened.size() == folder_path_.size() + 1 + name.size() &&
             opened.compare(0, folder_path_.size(), folder_path_) == 0 &&
             opened[folder_path_.size()] == '/' &&
             opened.compare(folder_path_.size() + 1, std::string::npos, name) ==
                 0;
    };
    if (fits()) return true;
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return false;
    folder_path_ = folder;
    return fits();
  }

  // Whether the previous file written existed already. Keyseq runs on one
  // thread; this is a hint, right or wrong, never a rule.
  bool expect_existing_ = false;
  // The file that the last ReadFile opened, which WriteFile never writes.
  LastRead<std::string, FileIdentity> last_read_;
  // The working folder's path when StillNamed last asked for it.
  std::string folder_path_;
  // The working folder as judged for this run: at the first WriteFile after
  // a ReadFile, since a run reads its key before it writes.
  Folder folder_;
  bool folder_judged_ = false;
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace keyseq

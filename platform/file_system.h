#ifndef KEYSEQ_PLATFORM_FILE_SYSTEM_H_
#define KEYSEQ_PLATFORM_FILE_SYSTEM_H_

// File access: FileSystem, the one way keyseq reaches files.

#include <cstddef>
#include <string>
#include <string_view>

namespace keyseq {

/// The one way keyseq reaches files. Each call opens, reads or writes, and
/// closes a file within itself, also when it fails. Names are relative and
/// resolve against the working directory. RealFileSystem() is the disk;
/// tests and the fuzzer supply their own to provoke any failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Replaces `content` with the file's bytes, at most `limit` of them (so
  /// a caller that passes its capacity + 1 can tell an oversized or endless
  /// file). While it reads, no other process may open the file for writing.
  /// The name may be a symbolic link: reading through one harms nothing.
  ///
  /// Throws OpenError when the file cannot be opened: it is missing, a
  /// directory, held open for writing by another process, or a FIFO or a
  /// socket (whose writer could keep the read waiting for ever). Throws
  /// ReadError when a read fails after a successful open.
  virtual void ReadFile(const std::string& name, std::size_t limit,
                        std::string& content) = 0;

  /// Makes `content` the whole of file `name`, which is new or replaced.
  ///
  /// Guarantees:
  /// - nothing but a file this call creates, or an existing regular file
  ///   whose one name is `name`, is ever written; a refused name and
  ///   whatever it leads to are left untouched;
  /// - the file written is never the one that the name given to the last
  ///   ReadFile still leads to, under whatever name it is reached, so a
  ///   run, which reads its key file first, never overwrites its key;
  /// - an existing file is written in one piece over its old content and
  ///   then cut to the new length, and only while no other process has it
  ///   open.
  ///
  /// Throws CreateError when the file cannot be created or is refused:
  /// - the directory is not writable;
  /// - the name is a directory, a device, a FIFO, a socket, a file mounted
  ///   over it, or a symbolic link (never followed, dangling or not);
  /// - the file is read-only (no write permission bit, even for root), has
  ///   other names (hard links), is held open by another process (or a
  ///   lease on it), or is the key file;
  /// - the name moved to another file while it was opened;
  /// - the file is another user's in a sticky folder that others may write
  ///   to (POSIX).
  /// Throws WriteError, with the system's reason, when the write does not
  /// take all bytes: the file then keeps exactly the part that reached it
  /// (or, should it refuse to be cut, old bytes after that part, as the
  /// cause then says).
  ///
  /// Limits:
  /// - where others may change the folder's names nothing but a new or a
  ///   regular file is even opened for writing; in a folder that only the
  ///   running user and root may change (POSIX), a device or a FIFO put
  ///   there is opened, and then refused;
  /// - through a second mount of the same files that shows them under
  ///   other device numbers, the key file is told only by its name, size
  ///   and times.
  /// What each check stops, and what a racer can still do, is in
  /// docs/file-safety.md.
  ///
  /// Cost, on Linux: a new file takes an open, the write and a close; an
  /// existing one a few calls more for the checks on the file itself, and
  /// more again where others may change the folder's names.
  virtual void WriteFile(const std::string& name, std::string_view content) = 0;
};

/// The disk, through the system's own calls.
///
/// Sharing is enforced where the file system offers it: with file leases
/// on Linux (a read lease while reading, a write lease before
/// overwriting), with share modes on Windows. Where a lease cannot be had
/// for a reason other than a conflicting open (not the file's owner, a
/// file type or file system without leases), the file is used without one.
///
/// On Linux the first call sets SIGIO and SIGXFSZ to be ignored where they
/// still have their default action: the kernel sends SIGIO to a lease
/// holder whose file another process opens, and SIGXFSZ to a write beyond
/// the file size limit, which is then a short write and a WriteError.
///
/// On Linux the working folder is judged (whether anyone but the running
/// user and root may change its names) at the first WriteFile after each
/// ReadFile, as a run reads its key first: a caller that changes the
/// working folder reads again before it writes there.
FileSystem& RealFileSystem();

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_FILE_SYSTEM_H_

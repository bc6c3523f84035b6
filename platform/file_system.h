#ifndef KEYSEQ_PLATFORM_FILE_SYSTEM_H_
#define KEYSEQ_PLATFORM_FILE_SYSTEM_H_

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

  /// Replaces `content` with the file's bytes, reading at most `limit` of
  /// them (so a caller that passes its capacity + 1 can tell an oversized or
  /// endless file). While it reads, no other process may open the file for
  /// writing. The name may be a symbolic link: reading through one harms
  /// nothing. Throws OpenError when the file cannot be opened (missing, a
  /// directory, held open for writing by another process, a FIFO or a
  /// socket, whose writer could keep the read waiting for ever), ReadError
  /// when a read fails after a successful open.
  virtual void ReadFile(const std::string& name, std::size_t limit,
                        std::string& content) = 0;

  /// Creates the file or replaces its whole content with `content`, written
  /// in one piece over the old one and then cut to its length. Nothing but
  /// a new or a regular file is ever written, and where others may change
  /// the folder's names nothing else is even opened for writing (POSIX: in
  /// a folder that only the running user and root may change, a device or
  /// a FIFO put there is opened, and then refused). Throws CreateError,
  /// leaving an existing name and whatever it leads to untouched, when it
  /// cannot be created: the directory is not writable, the name is taken by
  /// a directory, a device, a FIFO, a socket, a file mounted over it, or a
  /// read-only file (one with no write permission bit, even for root),
  /// another process holds the file open (or a lease on it), the name is a
  /// symbolic link (followed never, dangling or not), the file has other
  /// names (hard links), the name moved to another file while it was
  /// opened, the file is another user's in a sticky folder that others may
  /// write to (POSIX), or it is the file that the name given to the last
  /// ReadFile still leads to, reached under whatever name, also through a
  /// second mount of the same files that shows them under other device
  /// numbers but with their name, size and times: a run reads its key file
  /// first, so it never overwrites its key. Throws WriteError, with the
  /// system's reason, when the write does not take all bytes; the file then
  /// keeps exactly the part that reached it (and, should the file refuse to
  /// be cut, old bytes after the part written, as the cause then says).
  virtual void WriteFile(const std::string& name, std::string_view content) = 0;
};

/// The disk, through POSIX. Sharing is enforced with file leases where the
/// file system offers them: a read lease while reading, a write lease before
/// overwriting. Where a lease cannot be had for a reason other than a
/// conflicting open (not the file's owner, a file type or file system
/// without leases), the file is used without one. The first call sets SIGIO
/// and SIGXFSZ to be ignored where they still have their default action:
/// the kernel sends SIGIO to a lease holder whose file another process
/// opens, and SIGXFSZ to a write beyond the file size limit, which is then
/// a short write and a WriteError. The working folder is judged (whether
/// anyone but the running user and root may change its names) at the first
/// WriteFile after each ReadFile, as a run reads its key first: a caller
/// that changes the working folder reads again before it writes there.
FileSystem& RealFileSystem();

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_FILE_SYSTEM_H_

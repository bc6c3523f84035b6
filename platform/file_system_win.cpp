// The disk through the Win32 API, whose share modes are the sharing rules
// themselves: the key file is opened allowing others to read only, so the
// open fails while another program writes it and nobody can open it for
// writing while it is read; an output file is opened with no sharing at
// all, so the open fails while anyone else has it open, and while keyseq
// holds it nobody can open, rename, delete or link it. The checks made on
// the open handle (a plain disk file of one name, no symbolic link or
// junction, not the key file) therefore still hold when the bytes are
// written: no other process can change the answer in between.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/file_system_policy.h"
#include "platform/text_win.h"

namespace keyseq {

namespace {

using file_system_policy::AddOldContentLeft;
using file_system_policy::ClosingHandle;
using file_system_policy::kFolderCause;
using file_system_policy::kKeyFileCause;
using file_system_policy::kLinkOrJunctionCause;
using file_system_policy::kNotDiskFileCause;
using file_system_policy::kOtherNamesCause;
using file_system_policy::kReadOnlyCause;
using file_system_policy::LastRead;
using file_system_policy::ReadGrowing;
using file_system_policy::Sameness;
using file_system_policy::ShortWriteCause;

// A handle, closed however the scope is left.
struct HandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE handle) { return ::CloseHandle(handle) != 0; }
};
using Handle = ClosingHandle<HandleTraits>;

// What tells one file from every other: the volume's serial number and the
// file's number on it (128 bits where the file system has them, as ReFS
// does), and the path the system resolves the file to, so that a file
// reached through another view of its volume is told too where the system
// reports the same path.
struct FileIdentity {
  ULONGLONG volume = 0;
  FILE_ID_128 id{};
  std::wstring final_path;

  // The numbers or the path of the file read: Windows shows no other view
  // of a volume under other numbers with the same path.
  Sameness Compare(const FileIdentity& read) const {
    return SameFileAs(read) ? Sameness::kNumbers : Sameness::kOther;
  }

  bool SameFileAs(const FileIdentity& other) const {
    if (volume == other.volume && std::memcmp(&id, &other.id, sizeof id) == 0) {
      return true;
    }
    return !final_path.empty() &&
           final_path.size() == other.final_path.size() &&
           std::equal(final_path.begin(), final_path.end(),
                      other.final_path.begin(), [](wchar_t a, wchar_t b) {
                        return std::towlower(a) == std::towlower(b);
                      });
  }
};

// The identity of the open file `handle`, whose basic information is
// `info`; false when the system tells neither number nor path.
FileIdentity IdentityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  FILE_ID_INFO id_info{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id_info,
                                     sizeof id_info)) {
    identity.volume = id_info.VolumeSerialNumber;
    identity.id = id_info.FileId;
  } else {
    identity.volume = info.dwVolumeSerialNumber;
    const ULONGLONG index =
        (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    std::memcpy(identity.id.Identifier, &index, sizeof index);
  }
  wchar_t path[MAX_PATH];
  const DWORD size =
      ::GetFinalPathNameByHandleW(handle, path, MAX_PATH, FILE_NAME_NORMALIZED);
  if (size > 0 && size < MAX_PATH) identity.final_path.assign(path, size);
  return identity;
}

// True when `handle` is a name surrogate: a symbolic link, a junction or a
// mount point, which lead elsewhere. Other reparse points (a cloud file's
// placeholder, a deduplicated file) are the file itself and are written.
bool IsLink(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag,
                                      sizeof tag)) {
    return true;  // a reparse point of unknown kind is not trusted
  }
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

// The cause of an open of `name` that failed with `error`. Access is denied
// both for a folder and for a read-only file, which the system's words do
// not tell apart; a sharing violation is keyseq's "held open", whatever the
// system calls it.
std::string OpenCause(const std::wstring& name, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return kHeldOpenCause;
  }
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kLinkOrJunctionCause;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderCause;
      if (attributes & FILE_ATTRIBUTE_READONLY) return kReadOnlyCause;
    }
  }
  return WindowsCause(error);
}

// True when `name` still leads to the file `read`, so that a file that
// took a number freed by a deleted key is not mistaken for it. A name that
// cannot be asked is taken to lead there still.
bool StillLeadsTo(const std::wstring& name, const FileIdentity& read) {
  Handle now(
      ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!now.valid() || !::GetFileInformationByHandle(now.get(), &info)) {
    return true;
  }
  return IdentityOf(now.get(), info).SameFileAs(read);
}

class Win32FileSystem final : public FileSystem {
 public:
  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override {
    content.clear();
    last_read_.Forget();
    const std::wstring wide_name = WideFromUtf8(name);
    // Others may read; the open fails while anyone has the file open for
    // writing, and nobody may open it for writing until it is closed.
    Handle file(::CreateFileW(wide_name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      throw OpenError(name, OpenCause(wide_name, error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) {
      throw OpenError(name, WindowsCause(::GetLastError()));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw OpenError(name, kFolderCause);
    }
    last_read_.Remember(wide_name, IdentityOf(file.get(), info));

    // Only a disk file's size is trusted.
    const ULONGLONG size =
        (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const bool sized = ::GetFileType(file.get()) == FILE_TYPE_DISK;
    ReadGrowing(
        limit, sized ? size : 0, content,
        [&](char* into, std::size_t room) -> std::size_t {
          const DWORD ask =
              static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
          DWORD got = 0;
          if (!::ReadFile(file.get(), into, ask, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
              return 0;
            }
            throw ReadError(WindowsCause(error));
          }
          return got;
        });
  }

  void WriteFile(const std::string& name, std::string_view content) override {
    const std::wstring wide_name = WideFromUtf8(name);
    // No sharing: the open fails while anyone else has the file open, and
    // from here on nobody else can open, rename, delete or link it. The
    // file is not emptied by the open: an existing one is checked first
    // and cut to the new length after the write. A read-only file refuses
    // the open. A link is opened as itself, never followed, so nothing is
    // created or changed where it leads.
    Handle file(::CreateFileW(
        wide_name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      throw CreateError(name, OpenCause(wide_name, error));
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    ULONGLONG old_size = 0;
    if (existed) old_size = CheckExisting(name, file.get());

    const DWORD size = static_cast<DWORD>(content.size());
    DWORD written = 0;
    std::string cause;
    if (!::WriteFile(file.get(), content.data(), size, &written, nullptr)) {
      cause = WindowsCause(::GetLastError());
    } else if (written < size) {
      cause = ShortWriteCause(written, size);
    }
    // What follows the part written is old content: cut it off, so the
    // file holds the new text, or exactly the part of it that was written.
    if (old_size > written && !::SetEndOfFile(file.get())) {
      AddOldContentLeft(cause, WindowsCause(::GetLastError()));
    }
    // A close that fails can mean the data never reached the disk.
    const bool closed = file.Close();
    if (!cause.empty()) throw WriteError(cause);
    if (!closed) throw WriteError(WindowsCause(::GetLastError()));
  }

 private:
  // Refuses an existing output file that is not to be written, throwing
  // CreateError; returns its size otherwise.
  ULONGLONG CheckExisting(const std::string& name, HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
      throw CreateError(name, WindowsCause(::GetLastError()));
    }
    if (IsLink(file, info)) throw CreateError(name, kLinkOrJunctionCause);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw CreateError(name, kFolderCause);
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
      throw CreateError(name, kNotDiskFileCause);
    }
    // The system refuses to open a read-only file for writing; this holds
    // the mark also where it would not (an administrator's backup rights).
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      throw CreateError(name, kReadOnlyCause);
    }
    // A file with other names is shared with whatever those names belong
    // to, perhaps outside this folder; writing it would change them all.
    if (info.nNumberOfLinks > 1) throw CreateError(name, kOtherNamesCause);
    if (last_read_.Is(IdentityOf(file, info), StillLeadsTo)) {
      throw CreateError(name, kKeyFileCause);
    }
    return (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }

  // The file that the last ReadFile opened, which WriteFile never writes.
  LastRead<std::wstring, FileIdentity> last_read_;
};

}  // namespace

FileSystem& RealFileSystem() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace keyseq

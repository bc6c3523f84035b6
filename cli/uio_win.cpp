/*
 * Joins the pieces into one string, then picks the route by the kind of handle: the wide console
 * call for a console, WriteFile for a file or pipe. A failure becomes -1 with a POSIX errno.
 */
#include "cli/uio_win.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/text_win.h"

ssize_t writev(int fd, const iovec* pieces, int count) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    text.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
  }
  // Tested after the handle, so a bad descriptor fails even with nothing to write.
  if (text.empty()) return 0;
  DWORD mode = 0;
  // Succeeds only for a console, which tells it from a file or pipe.
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = keyseq::WideFromAnsi(text);
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                         &written, nullptr)) {
      errno = EIO;
      return -1;
    }
    // The console took the text whole or not at all.
    return static_cast<ssize_t>(text.size());
  }
  DWORD written = 0;
  if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose reader has gone can give either error, so both become EPIPE.
    errno = error == ERROR_DISK_FULL ? ENOSPC
            : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE
                                                                   : EIO;
    return -1;
  }
  return static_cast<ssize_t>(written);
}

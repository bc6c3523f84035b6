#include "cli/gather_write.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/text_win.h"

namespace keyseq::cli {

long GatherWrite(int fd, const Piece* pieces, std::size_t count) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.append(pieces[i].data, pieces[i].size);
  }
  if (text.empty()) return 0;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromAnsi(text);
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                         &written, nullptr)) {
      errno = EIO;
      return -1;
    }
    // The console took the text whole or not at all.
    return static_cast<long>(text.size());
  }
  DWORD written = 0;
  if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr)) {
    const DWORD error = ::GetLastError();
    errno = error == ERROR_DISK_FULL ? ENOSPC
            : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE
                                                                   : EIO;
    return -1;
  }
  return static_cast<long>(written);
}

}  // namespace keyseq::cli

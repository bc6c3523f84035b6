/*
 * Writes wide text to a descriptor by one of two routes, chosen by whether its handle answers as a
 * console. A console takes the wide text directly; any other handle gets it converted to a code
 * page and sent as bytes. Both routes go on after a partial write with what is left.
 */
#include "cli/console_text_win.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace keyseq::cli {

namespace {

// The code page that a program's redirected text is read in.
UINT RedirectedCodePage() {
  const UINT code_page = ::GetConsoleOutputCP();
  // GetConsoleOutputCP returns 0 on failure.
  return code_page != 0 ? code_page : ::GetOEMCP();
}

bool WriteBytes(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, data, static_cast<DWORD>(size), &written,
                     nullptr)) {
      const DWORD error = ::GetLastError();
      errno = error == ERROR_DISK_FULL                               ? ENOSPC
              : error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE
                                                                     : EIO;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool WriteConsoleText(int fd, std::wstring_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return false;
  }
  // Empty text must not reach the conversion below, as WideCharToMultiByte treats a length of 0 as
  // an error.
  if (text.empty()) return true;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    while (!text.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()),
                           &written, nullptr) ||
          written == 0) {
        errno = EIO;
        return false;
      }
      text.remove_prefix(written);
    }
    return true;
  }
  const UINT code_page = RedirectedCodePage();
  const int size = static_cast<int>(text.size());
  // This call only measures: given no buffer, it returns the byte count that sizes `encoded` for
  // the second call.
  const int bytes = ::WideCharToMultiByte(code_page, 0, text.data(), size,
                                          nullptr, 0, nullptr, nullptr);
  std::string encoded(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(code_page, 0, text.data(), size, encoded.data(), bytes,
                        nullptr, nullptr);
  return WriteBytes(handle, encoded.data(), encoded.size());
}

}  // namespace keyseq::cli

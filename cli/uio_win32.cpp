#include "cli/uio_win32.h"

#include <string>

#include "cli/console_win32.h"
#include "platform/win32_text.h"

ssize_t writev(int fd, const iovec* pieces, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
  }
  // The text is taken whole or not at all.
  if (!keyseq::cli::WriteText(fd, keyseq::WideFromAnsi(text))) return -1;
  return static_cast<ssize_t>(text.size());
}

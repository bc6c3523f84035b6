#include "cli/gather_write.h"

#include <string>

#include "cli/console_text_win.h"
#include "platform/text_win.h"

namespace keyseq::cli {

long GatherWrite(int fd, const Piece* pieces, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.append(pieces[i].data, pieces[i].size);
  }
  // The text is taken whole or not at all.
  if (!WriteConsoleText(fd, WideFromAnsi(text))) return -1;
  return static_cast<long>(text.size());
}

}  // namespace keyseq::cli

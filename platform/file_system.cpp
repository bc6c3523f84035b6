// The system-independent part of RealFileSystem(): the words that both of
// its bodies give (see file_system_policy.h).

#include "platform/file_system_policy.h"

namespace keyseq::file_system_policy {

std::string ShortWriteCause(std::size_t written, std::size_t size) {
  return "only " + std::to_string(written) + " of " + std::to_string(size) +
         " bytes were written";
}

void AddOldContentLeft(std::string& cause, const std::string& reason) {
  if (cause.empty()) {
    cause = "the old content could not be cut off (" + reason + ")";
  } else {
    cause += "; old content is left after the part written (" + reason + ")";
  }
}

}  // namespace keyseq::file_system_policy

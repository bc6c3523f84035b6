#include "tests/support/faulty_file_system.h"

#include "platform/exceptions.h"

namespace keyseq::testing {

void FaultyFileSystem::ReadFile(const std::string& name, std::size_t limit,
                                std::string& content) {
  base_.ReadFile(name, limit, content);
  ++reads;
  if (name == failing_read) {
    content.clear();
    throw ReadError(cause);
  }
}

void FaultyFileSystem::WriteFile(const std::string& name,
                                 std::string_view content) {
  if (name != failing_write) {
    base_.WriteFile(name, content);
    ++writes;
    return;
  }
  base_.WriteFile(name, content.substr(0, reached_bytes));
  throw WriteError(cause);
}

}  // namespace keyseq::testing

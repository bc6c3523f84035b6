/*
 * Routes writes by name: the chosen file is stored cut short, or whole if `reached_bytes` exceeds
 * its length, before the throw.
 */
#include "tests/support/faulty_file_system.h"

#include "platform/exceptions.h"

namespace keyseq::testing {

void FaultyFileSystem::WriteFile(const std::string& name,
                                 std::string_view content) {
  if (name != failing_write) {
    base_.WriteFile(name, content);
    return;
  }
  base_.WriteFile(name, content.substr(0, reached_bytes));
  throw WriteError(cause);
}

}  // namespace keyseq::testing

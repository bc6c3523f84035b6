/*
 * Serves files from a map and fails on request: names in `locked` cannot be opened or created, and
 * names in `full` take only part of a write.
 */
#include "platform/memory_file_system.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace keyseq {

void MemoryFileSystem::ReadFile(const std::string& name, std::size_t limit,
                                std::string& content) {
  auto it = files.find(name);
  if (it == files.end() || locked.count(name)) throw OpenError(name);
  content.assign(it->second, 0, std::min(limit, it->second.size()));
}

void MemoryFileSystem::WriteFile(const std::string& name,
                                 std::string_view content) {
  if (locked.count(name)) throw CreateError(name);
  if (full.count(name)) {
    // The cut content stays in the map after the throw, and `writes` does not count it.
    files[name] = std::string(content.substr(0, short_write_bytes));
    throw WriteError();
  }
  files[name] = std::string(content);
  ++writes;
}

}  // namespace keyseq

/*
 * Keeps files in a map and settles each call by looking its name up among the arranged faults
 * before it touches any content. The last name read is remembered between calls, so that a write
 * to it can be refused.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace keyseq {

void MemoryFileSystem::ReadFile(const std::string& name, std::size_t limit,
                                std::string& content) {
  // Cleared before the checks, so a read that throws leaves no earlier file barred from writing.
  last_read_.clear();
  auto it = files.find(name);
  if (it == files.end()) throw OpenError(name, "No such file or directory");
  if (locked.count(name)) throw OpenError(name, kHeldOpenCause);
  content.assign(it->second, 0, std::min(limit, it->second.size()));
  last_read_ = name;
}

void MemoryFileSystem::WriteFile(const std::string& name,
                                 std::string_view content) {
  if (locked.count(name)) throw CreateError(name, kHeldOpenCause);
  if (name == last_read_) throw CreateError(name, "the file is the key file");
  if (full.count(name)) {
    // The cut content replaces the old one, and the throw skips the count of writes.
    files[name] = std::string(content.substr(0, short_write_bytes));
    throw WriteError("No space left on device");
  }
  files[name] = std::string(content);
  ++writes;
}

}  // namespace keyseq

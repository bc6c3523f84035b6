#ifndef KEYSEQ_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KEYSEQ_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

// Test support: files held in memory, every failure arranged by name.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace keyseq {

/// Files held in memory, for tests and the fuzzer: every failure that the
/// disk can produce can be arranged by name, and every write is recorded.
/// Each name is a file of its own (there are no links); like the disk, it
/// refuses to write the file that the last ReadFile read.
class MemoryFileSystem final : public FileSystem {
 public:
  /// The files and their contents.
  std::map<std::string, std::string> files;
  /// Names that refuse to open or to be created, as if held by another
  /// process or taken by a directory.
  std::set<std::string> locked;
  /// Names whose write takes only the first `short_write_bytes` bytes.
  std::set<std::string> full;
  std::size_t short_write_bytes = 0;
  /// How many WriteFile calls succeeded.
  std::size_t writes = 0;

  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override;
  void WriteFile(const std::string& name, std::string_view content) override;

 private:
  std::string last_read_;
};

}  // namespace keyseq

#endif  // KEYSEQ_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#ifndef KEYSEQ_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
#define KEYSEQ_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_

// Test support: a file system that fails on cue.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace keyseq::testing {

/// Another file system (the disk by default) that fails on cue, for a fault
/// the disk cannot give on demand: a device that reports an I/O error
/// part-way through a write. Every call it does not fail goes through
/// unchanged.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base = RealFileSystem())
      : base_(base) {}

  /// The file whose write fails: the first `reached_bytes` of its content
  /// go through to the base, as far as a failing device took them, then
  /// WriteError with `cause` is thrown. Empty: no write fails.
  std::string failing_write;
  std::size_t reached_bytes = 0;
  std::string cause = "Input/output error";

  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override {
    base_.ReadFile(name, limit, content);
  }
  void WriteFile(const std::string& name, std::string_view content) override;

 private:
  FileSystem& base_;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_

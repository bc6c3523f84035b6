#ifndef KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_
#define KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_

// Test support: a RunHost that records what the run asks.

#include <cstdint>
#include <functional>
#include <vector>

#include "generator/generation_run.h"

namespace keyseq::testing {

/// A RunHost that records what the run asks of its window and lets a test
/// act at any event-servicing point, as a user pressing STOP would.
class FakeRunHost final : public RunHost {
 public:
  explicit FakeRunHost(FileSystem& file_system = RealFileSystem())
      : lines_(file_system) {}

  LineBuffer& Lines() override { return lines_; }
  void BeginFile(std::int32_t SequenceNumber,
                 std::int32_t file_count) override {
    files_begun.push_back(SequenceNumber);
    last_file_count = file_count;
  }
  void ProcessMessages() override {
    ++servicings;
    if (on_servicing) on_servicing();
  }

  /// The number of the last file begun, or -1 when none was.
  std::int32_t last_begun() const {
    return files_begun.empty() ? -1 : files_begun.back();
  }

  /// The numbers of the files begun, in order.
  std::vector<std::int32_t> files_begun;
  /// The file count the last BeginFile gave; 0 before the first.
  std::int32_t last_file_count = 0;
  long servicings = 0;
  /// Called at each event-servicing point.
  std::function<void()> on_servicing;

 private:
  LineBuffer lines_;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_

#ifndef KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_
#define KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_

#include <functional>
#include <string>
#include <string_view>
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
  void SetTitle(std::string_view title) override {
    titles.emplace_back(title);
  }
  void ProcessMessages() override {
    ++servicings;
    if (on_servicing) on_servicing();
  }

  /// The current title, or "" when none was set.
  std::string title() const { return titles.empty() ? "" : titles.back(); }

  std::vector<std::string> titles;
  long servicings = 0;
  /// Called at each event-servicing point.
  std::function<void()> on_servicing;

 private:
  LineBuffer lines_;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_RUN_HOST_FAKE_H_

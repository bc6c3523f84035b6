#ifndef KEYSEQ_TESTS_SUPPORT_CHILD_PROCESS_LINUX_H_
#define KEYSEQ_TESTS_SUPPORT_CHILD_PROCESS_LINUX_H_

// Test support: a program run as a child process, and how it ended.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace keyseq::testing {

/// A program to run as a child process, and what it starts with. The child
/// has this process's environment and working directory, with the changes
/// given here; it keeps no descriptor above 2 but those `prepare` opens.
struct ChildSpec {
  /// The file to execute.
  std::string program;
  /// Its arguments, argv[0] first.
  std::vector<std::string> argv;
  /// Variables set (with a value) or removed (without) in its environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  /// {from, to}: the child's descriptor `to` is this process's `from`
  /// (closed when `from` is -1). Standard output and error not given here
  /// are pipes, which Child drains as the child writes.
  std::vector<std::pair<int, int>> descriptors;
  /// {resource, bytes}: soft and hard limit alike, as {RLIMIT_AS, 64 << 20}.
  std::vector<std::pair<int, rlim_t>> limits;
  /// Runs in the child last, just before the exec: for signal actions and
  /// masks, process groups, a session.
  std::function<void()> prepare;
};

/// How a child ended (its exit status, or the signal that ended it) and
/// what it wrote to the pipes of its standard output and error.
struct Outcome {
  int exit_code = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

/// A child process started from a ChildSpec. It is sent SIGKILL when the
/// thread that started it ends (the test's), and when this object ends
/// before the child did, so no child outlives its test.
class Child {
 public:
  explicit Child(const ChildSpec& launch);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  /// True once the child has ended; does not wait.
  bool Ended();
  /// Waits for the child's end and for the ends of its output pipes.
  Outcome Wait();

 private:
  void Drain(int fd, std::string& text);
  void Finish();

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  Outcome outcome_;
  std::vector<std::thread> readers_;
};

/// Runs `launch` to its end.
Outcome RunChild(const ChildSpec& launch);

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_CHILD_PROCESS_LINUX_H_

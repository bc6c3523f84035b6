#include "tests/support/child_process_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/support/pipe_text_posix.h"

extern char** environ;

namespace keyseq::testing {

namespace {

// This process's environment with the changes of `changes`.
std::vector<std::string> Environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>&
        changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool changed =
        std::any_of(changes.begin(), changes.end(),
                    [&](const auto& change) { return change.first == name; });
    if (!changed) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool Given(const ChildSpec& launch, int fd) {
  return std::any_of(launch.descriptors.begin(), launch.descriptors.end(),
                     [fd](const auto& d) { return d.second == fd; });
}

}  // namespace

Child::Child(const ChildSpec& launch) {
  // Everything the child needs is made here: after the fork it only calls
  // the system, as a child of a process with threads must.
  std::vector<std::string> args = launch.argv;
  std::vector<std::string> environment = Environment(launch.environment);
  const std::vector<char*> argv = Pointers(args);
  const std::vector<char*> envp = Pointers(environment);
  // The pipes of stdout and stderr; -1 where the launch names the descriptor.
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!Given(launch, STDOUT_FILENO)) {
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  }
  if (!Given(launch, STDERR_FILENO)) {
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  }
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ == 0) {
    if (out[1] >= 0) ::dup2(out[1], STDOUT_FILENO);
    if (err[1] >= 0) ::dup2(err[1], STDERR_FILENO);
    for (const auto& [from, to] : launch.descriptors) {
      if (from < 0) {
        ::close(to);
      } else {
        ::dup2(from, to);
      }
    }
    ::close_range(3, ~0u, 0);
    for (const auto& [resource, bytes] : launch.limits) {
      const rlimit limit{bytes, bytes};
      ::setrlimit(resource, &limit);
    }
    // Dies with the test, also when the test is killed; the check catches
    // a test that ended before the call.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (launch.prepare) launch.prepare();
    ::execve(launch.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  EXPECT_GT(pid_, 0) << "fork: " << std::strerror(errno);
  for (int fd : {out[1], err[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (out[0] >= 0) Drain(out[0], outcome_.out);
  if (err[0] >= 0) Drain(err[0], outcome_.err);
}

Child::~Child() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Finish();
}

void Child::Drain(int fd, std::string& text) {
  readers_.emplace_back([fd, &text] { text = ReadToEnd(fd); });
}

void Child::Finish() {
  for (auto& reader : readers_) reader.join();
  readers_.clear();
}

bool Child::Ended() {
  if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
    ended_ = true;
  return ended_;
}

Outcome Child::Wait() {
  if (!ended_ && pid_ > 0) {
    EXPECT_EQ(::waitpid(pid_, &status_, 0), pid_);
    ended_ = true;
  }
  Finish();
  if (ended_ && WIFEXITED(status_)) outcome_.exit_code = WEXITSTATUS(status_);
  if (ended_ && WIFSIGNALED(status_)) outcome_.signal = WTERMSIG(status_);
  return outcome_;
}

Outcome RunChild(const ChildSpec& launch) { return Child(launch).Wait(); }

}  // namespace keyseq::testing

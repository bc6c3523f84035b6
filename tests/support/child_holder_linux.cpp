#include "tests/support/child_holder_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace keyseq::testing {

namespace {

// The child's leased descriptor, for the signal that asks for the lease.
volatile sig_atomic_t g_leased_fd = -1;

void GiveUpLease(int) { ::fcntl(g_leased_fd, F_SETLEASE, F_UNLCK); }

// Takes a lease of `type` on `fd`, to be given up when the kernel breaks
// it (SIGIO, which would otherwise end the child).
bool TakeLease(int fd, int type) {
  g_leased_fd = fd;
  struct sigaction action {};
  action.sa_handler = GiveUpLease;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGIO, &action, nullptr) == 0 &&
         ::fcntl(fd, F_SETLEASE, type) == 0;
}

}  // namespace

ChildHolder::ChildHolder(const std::string& name, Mode mode, When when) {
  int ready[2], release[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    char order;
    if (::read(release[0], &order, 1) != 1) ::_exit(0);  // released unopened
    int flags = mode == Mode::kWrite       ? (O_WRONLY | O_CREAT)
                : mode == Mode::kReadWrite ? O_RDWR
                                           : O_RDONLY;
    int fd = ::open(name.c_str(), flags, 0666);
    bool held = fd >= 0;
    if (held && mode == Mode::kReadLease) held = TakeLease(fd, F_RDLCK);
    if (held && mode == Mode::kWriteLease) held = TakeLease(fd, F_WRLCK);
    char ok = held ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    char byte;
    // Returns when the parent closes it; a broken lease interrupts it.
    while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_fd_ = release[1];
  if (pid_ < 0) {
    ::close(ready[0]);
    return;
  }
  ready_fd_ = ready[0];
  if (when == When::kNow) Open();
}

bool ChildHolder::Open() {
  if (ready_fd_ < 0) return holding_;
  const char order = 'o';
  char ok = '0';
  if (::write(release_fd_, &order, 1) == 1 && ::read(ready_fd_, &ok, 1) == 1) {
    holding_ = ok == '1';
  }
  ::close(ready_fd_);
  ready_fd_ = -1;
  return holding_;
}

ChildHolder::~ChildHolder() {
  if (ready_fd_ >= 0) ::close(ready_fd_);
  if (release_fd_ >= 0) ::close(release_fd_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

}  // namespace keyseq::testing

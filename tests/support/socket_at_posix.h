#ifndef KEYSEQ_TESTS_SUPPORT_SOCKET_AT_POSIX_H_
#define KEYSEQ_TESTS_SUPPORT_SOCKET_AT_POSIX_H_

// Test support: a Unix domain socket bound at a name.

#include <string>

namespace keyseq::testing {

/// A Unix domain socket bound at a name in the file system, which stays
/// there when this object ends (as a socket's name does), though nothing
/// listens on it any more.
class SocketAt {
 public:
  explicit SocketAt(const std::string& name);
  SocketAt(const SocketAt&) = delete;
  SocketAt& operator=(const SocketAt&) = delete;
  ~SocketAt();
  /// True once the name is a socket.
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_SOCKET_AT_POSIX_H_

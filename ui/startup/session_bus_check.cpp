#include "ui/startup/session_bus_check.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace keyseq::ui {

namespace {

// A bus address that libdbus fails to connect to at once, with no attempt
// to start a bus of its own.
constexpr char kNoBus[] = "unix:path=/nonexistent/keyseq/no-session-bus";

// A socket, closed when it goes.
class Socket {
 public:
  Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The value of `key` in the entry `entry` ("unix:path=/x,guid=..."), if
// it has one.
std::optional<std::string> ValueOf(std::string_view entry,
                                   std::string_view key) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = entry.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view pair = rest.substr(0, comma);
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key &&
        pair[key.size()] == '=') {
      return std::string(pair.substr(key.size() + 1));
    }
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  return std::nullopt;
}

// Whatever answers on `address` within `patience`: true for a byte back,
// also true where the socket cannot be reached (libdbus fails as fast).
bool Answers(const sockaddr_un& address, socklen_t length,
             std::chrono::milliseconds patience) {
  Socket bus;
  if (bus.fd() < 0) return true;
  if (::connect(bus.fd(), reinterpret_cast<const sockaddr*>(&address),
                length) != 0) {
    return true;
  }
  // A nul byte, then the first line of the authentication handshake: any
  // bus answers it with OK or REJECTED.
  char uid[32];
  std::snprintf(uid, sizeof uid, "%u", unsigned(::getuid()));
  std::string hello(1, '\0');
  hello += "AUTH EXTERNAL ";
  for (const char* c = uid; *c != '\0'; ++c) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x",
                  unsigned(static_cast<unsigned char>(*c)));
    hello += hex;
  }
  hello += "\r\n";
  if (::send(bus.fd(), hello.data(), hello.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(hello.size())) {
    return true;
  }
  pollfd wait = {bus.fd(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&wait, 1, int(patience.count()));
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

}  // namespace

std::optional<std::string> SilentSessionBus(
    std::chrono::milliseconds patience) {
  std::string address;
  if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      named != nullptr && *named != '\0') {
    address = named;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
             runtime != nullptr && *runtime != '\0') {
    address = std::string("unix:path=") + runtime + "/bus";
  } else {
    return std::nullopt;
  }
  const std::string_view entry =
      std::string_view(address).substr(0, address.find(';'));
  if (entry.substr(0, 5) != "unix:") return std::nullopt;
  sockaddr_un socket_address{};
  socket_address.sun_family = AF_UNIX;
  socklen_t length = 0;
  if (const auto path = ValueOf(entry, "path")) {
    if (path->size() >= sizeof socket_address.sun_path) return std::nullopt;
    std::memcpy(socket_address.sun_path, path->data(), path->size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path->size() + 1);
  } else if (const auto name = ValueOf(entry, "abstract")) {
    if (name->size() + 1 > sizeof socket_address.sun_path) return std::nullopt;
    std::memcpy(socket_address.sun_path + 1, name->data(), name->size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name->size());
  } else {
    return std::nullopt;
  }
  if (Answers(socket_address, length, patience)) return std::nullopt;
  return std::string(entry);
}

void LeaveSilentSessionBus() {
  const std::optional<std::string> silent = SilentSessionBus();
  if (!silent) return;
  std::fprintf(stderr,
               "keyseq: The session bus %s does not answer; the window goes on "
               "without it.\n",
               silent->c_str());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

}  // namespace keyseq::ui

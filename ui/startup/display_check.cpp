#include "ui/startup/display_check.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace keyseq::ui {

namespace {

// The functions of libxcb (xcb/xcb.h) and libwayland-client
// (wayland-client-core.h) the check calls. They are looked up at run time,
// in the libraries Qt's platforms load, so that keyseq needs neither to
// start.
struct XcbConnection;
using XcbConnect = XcbConnection*(const char* display_name, int* screen);
using XcbConnectionHasError = int(XcbConnection* connection);
using XcbDisconnect = void(XcbConnection* connection);
struct WaylandDisplay;
using WaylandDisplayConnect = WaylandDisplay*(const char* name);
using WaylandDisplayDisconnect = void(WaylandDisplay* display);

// xcb_connection_has_error()'s codes that no errno explains.
constexpr int kXcbParseError = 5;     // XCB_CONN_CLOSED_PARSE_ERR
constexpr int kXcbInvalidScreen = 6;  // XCB_CONN_CLOSED_INVALID_SCREEN

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A shared library opened for the check and closed after it.
class Library {
 public:
  explicit Library(const char* name)
      : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)),
        failure_(handle_ ? "" : ::dlerror()) {}
  ~Library() {
    if (handle_) ::dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The function `name` of type `Function`, or null (Failure() says why).
  template <typename Function>
  Function* Find(const char* name) {
    if (!handle_) return nullptr;
    void* found = ::dlsym(handle_, name);
    if (!found) failure_ = ::dlerror();
    return reinterpret_cast<Function*>(found);
  }

  const std::string& Failure() const { return failure_; }

 private:
  void* handle_;
  std::string failure_;
};

// While it lives, what is written on stderr goes into a pipe instead, up
// to what the pipe holds; Finish() puts stderr back and gives the text.
// Where the pipe cannot be made, stderr stays as it is.
class StderrCapture {
 public:
  StderrCapture() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
      if (saved_ >= 0) ::close(saved_);
      saved_ = -1;
      ::close(ends[0]);
      ::close(ends[1]);
      return;
    }
    ::close(ends[1]);
    read_end_ = ends[0];
  }
  ~StderrCapture() { Finish(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Finish() {
    std::string text;
    if (saved_ < 0) return text;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) {
      text.append(buffer, std::size_t(got));
    }
    ::close(read_end_);
    read_end_ = -1;
    return text;
  }

 private:
  int saved_ = -1;
  int read_end_ = -1;
};

// The cause of a failed connection: the library's own words where it wrote
// some (its first line, without an "error: " in front and a full stop at
// the end), else the system's for `error_number`, else `otherwise`.
std::string CauseOf(const std::string& written, int error_number,
                    const char* otherwise) {
  std::string_view line = written;
  while (!line.empty() &&
         std::isspace(static_cast<unsigned char>(line.front()))) {
    line.remove_prefix(1);
  }
  line = line.substr(0, line.find('\n'));
  constexpr std::string_view kErrorPrefix = "error: ";
  if (line.substr(0, kErrorPrefix.size()) == kErrorPrefix) {
    line.remove_prefix(kErrorPrefix.size());
  }
  while (!line.empty() &&
         (line.back() == '.' ||
          std::isspace(static_cast<unsigned char>(line.back())))) {
    line.remove_suffix(1);
  }
  if (!line.empty()) return std::string(line);
  if (error_number != 0) return std::strerror(error_number);
  return otherwise;
}

// Connects to DISPLAY as Qt's xcb platform does. Returns nothing when the
// X server answers, otherwise why not.
std::optional<std::string> XServerFailure() {
  Library xcb("libxcb.so.1");
  auto* connect = xcb.Find<XcbConnect>("xcb_connect");
  auto* has_error = xcb.Find<XcbConnectionHasError>("xcb_connection_has_error");
  auto* disconnect = xcb.Find<XcbDisconnect>("xcb_disconnect");
  if (!connect || !has_error || !disconnect) return xcb.Failure();
  StderrCapture capture;
  errno = 0;
  XcbConnection* connection = connect(nullptr, nullptr);
  const int error_number = errno;
  const int error = has_error(connection);
  disconnect(connection);
  const std::string written = capture.Finish();
  if (error == 0) return std::nullopt;
  const char* otherwise = error == kXcbParseError ? "not a valid display name"
                          : error == kXcbInvalidScreen
                              ? "no such screen"
                              : "the X server cannot be reached";
  return CauseOf(written, error_number, otherwise);
}

// Connects to WAYLAND_DISPLAY as Qt's Wayland platforms do. Returns nothing
// when the compositor answers, otherwise why not.
std::optional<std::string> CompositorFailure() {
  // A socket handed over in WAYLAND_SOCKET serves one connection only,
  // which must be Qt's.
  if (std::getenv("WAYLAND_SOCKET")) return std::nullopt;
  Library wayland("libwayland-client.so.0");
  auto* connect = wayland.Find<WaylandDisplayConnect>("wl_display_connect");
  auto* disconnect =
      wayland.Find<WaylandDisplayDisconnect>("wl_display_disconnect");
  if (!connect || !disconnect) return wayland.Failure();
  StderrCapture capture;
  errno = 0;
  WaylandDisplay* display = connect(nullptr);
  const int error_number = errno;
  if (display) disconnect(display);
  const std::string written = capture.Finish();
  if (display) return std::nullopt;
  return CauseOf(written, error_number, "the compositor cannot be reached");
}

// The platform's name in a QT_QPA_PLATFORM entry, without its options, in
// lower case as Qt compares it.
std::string PlatformName(std::string_view entry) {
  std::string name(entry.substr(0, entry.find(':')));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool IsX11(const std::string& name) { return name == "xcb"; }
bool IsWayland(const std::string& name) {
  return name.rfind("wayland", 0) == 0;
}

}  // namespace

QtPlatforms PlatformsQtTries() {
  QtPlatforms tried;
  std::string platforms = Environment("QT_QPA_PLATFORM");
  tried.named_by_user = !platforms.empty();
  if (platforms.empty()) {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                         Environment("XDG_SESSION_TYPE") == "wayland";
    platforms = wayland ? "wayland;xcb" : "xcb";
  }
  std::string_view rest = platforms;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    if (!entry.empty()) tried.entries.emplace_back(entry);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  return tried;
}

bool IsWaylandPlatform(const std::string& entry) {
  return IsWayland(PlatformName(entry));
}

bool DisplayMissing() {
  if (!Environment("DISPLAY").empty() ||
      !Environment("WAYLAND_DISPLAY").empty()) {
    return false;
  }
  for (const std::string& entry : PlatformsQtTries().entries) {
    const std::string name = PlatformName(entry);
    if (!IsX11(name) && !IsWayland(name)) return false;
  }
  return true;
}

std::optional<std::string> UnreachableDisplay() {
  std::vector<std::string> failures;  // "display NAME: CAUSE", in Qt's order
  for (const std::string& entry : PlatformsQtTries().entries) {
    const std::string name = PlatformName(entry);
    std::string display;
    std::optional<std::string> failure;
    if (IsX11(name)) {
      display = Environment("DISPLAY");
      // Without DISPLAY, Qt's xcb fails at once; the line names the
      // displays that were asked for.
      if (display.empty()) continue;
      failure = XServerFailure();
    } else if (IsWayland(name)) {
      const char* named = std::getenv("WAYLAND_DISPLAY");
      display = named ? named : "wayland-0";
      failure = CompositorFailure();
    } else {
      return std::nullopt;  // a platform without a display: Qt starts there
    }
    if (!failure) return std::nullopt;
    const std::string said = "display " + display + ": " + *failure;
    if (std::find(failures.begin(), failures.end(), said) == failures.end()) {
      failures.push_back(said);
    }
  }
  if (failures.empty())
    return std::string("Cannot open display: DISPLAY is not set");
  std::string line = "Cannot open " + failures.front();
  for (std::size_t i = 1; i < failures.size(); ++i)
    line += ", nor " + failures[i];
  return line;
}

std::optional<std::string> NoWindowCause() {
  if (DisplayMissing()) {
    return std::string(
        "Cannot show the window: there is no display (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set).");
  }
  if (std::optional<std::string> line = UnreachableDisplay()) {
    return *line + ".";
  }
  return std::nullopt;
}

bool XServerAnswers() {
  return !Environment("DISPLAY").empty() && !XServerFailure();
}

}  // namespace keyseq::ui

#include "tests/support/private_mounts_linux.h"

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <system_error>

namespace keyseq::testing {

namespace {

std::string Absolute(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).string();
}

}  // namespace

PrivateMounts::~PrivateMounts() {
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
    ::umount2(it->c_str(), MNT_DETACH);
  }
}

bool PrivateMounts::EnterOwnNamespace() {
  if (entered_) return true;
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Keep mounts made here from reaching the namespace we came from.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  entered_ = true;
  return true;
}

bool PrivateMounts::BindOver(const std::string& source,
                             const std::string& target) {
  if (!EnterOwnNamespace()) return false;
  const std::string point = Absolute(target);
  if (::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return false;
  }
  points_.push_back(point);
  return true;
}

bool PrivateMounts::MountTmpfs(const std::string& point, std::size_t bytes) {
  if (!EnterOwnNamespace()) return false;
  const std::string absolute = Absolute(point);
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", absolute.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
    return false;
  }
  points_.push_back(absolute);
  return true;
}

bool PrivateMounts::MountView(const std::string& folder,
                              const std::string& empty,
                              const std::string& point) {
  if (!EnterOwnNamespace()) return false;
  const std::string absolute = Absolute(point);
  const std::string options =
      "lowerdir=" + Absolute(folder) + ":" + Absolute(empty);
  if (::mount("overlay", absolute.c_str(), "overlay", MS_RDONLY,
              options.c_str()) != 0) {
    return false;
  }
  points_.push_back(absolute);
  return true;
}

}  // namespace keyseq::testing

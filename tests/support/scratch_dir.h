#ifndef KEYSEQ_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KEYSEQ_TESTS_SUPPORT_SCRATCH_DIR_H_

// Test support: a scratch folder as the working directory, and its files.

#include <string>

namespace keyseq::testing {

/// A fresh empty folder that becomes the working directory for its
/// lifetime; the previous working directory and the folder's removal come
/// back when it ends. `base` is where it is made (TMPDIR or /tmp if empty).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& base = "");
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

/// Writes `content` to `name`, replacing it.
void WriteText(const std::string& name, const std::string& content);
/// The whole content of `name`; fails the test when it cannot be read.
std::string ReadText(const std::string& name);
/// True when `name` exists (as anything).
bool Exists(const std::string& name);

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_SCRATCH_DIR_H_

#ifndef KEYSEQ_TESTS_SUPPORT_FILE_HOLDER_WIN_H_
#define KEYSEQ_TESTS_SUPPORT_FILE_HOLDER_WIN_H_

// Test support: another Windows process that holds a file open.

#include <string>

namespace keyseq::testing {

/// Another Windows process (keyseq_file_holder) that holds a file open
/// until this object ends: share modes bind between processes, so a test
/// needs a second one to meet them.
class Win32Holder {
 public:
  enum class Mode { kRead, kWrite };
  /// `holder_path` is keyseq_file_holder's executable.
  Win32Holder(const std::string& holder_path, const std::string& name,
              Mode mode);
  Win32Holder(const Win32Holder&) = delete;
  Win32Holder& operator=(const Win32Holder&) = delete;
  ~Win32Holder();
  /// True once the holder has the file open.
  bool holding() const { return holding_; }

 private:
  void* process_ = nullptr;
  void* release_ = nullptr;
  bool holding_ = false;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_FILE_HOLDER_WIN_H_

// The scratch folders of the Windows tests: the same contract as on POSIX,
// through the wide API, so that a folder of any name works.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/text_win.h"
#include "tests/support/scratch_dir.h"

namespace keyseq::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& base) {
  std::error_code error;
  const fs::path root =
      base.empty() ? fs::temp_directory_path(error) : fs::u8path(base);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        root / ("keyseq-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(::GetTickCount64() + attempt));
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.u8string();
      break;
    }
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot make a scratch folder in " << root.u8string();
    return;
  }
  previous_ = fs::current_path().u8string();
  fs::current_path(fs::u8path(path_));
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::current_path(fs::u8path(previous_), ignored);
  // A read-only file would stop the removal; the write bit clears the mark.
  for (auto& entry :
       fs::recursive_directory_iterator(fs::u8path(path_), ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add,
                    ignored);
  }
  fs::remove_all(fs::u8path(path_), ignored);
}

void WriteText(const std::string& name, const std::string& content) {
  std::ofstream out(fs::u8path(name), std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

std::string ReadText(const std::string& name) {
  std::ifstream in(fs::u8path(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << name;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& name) {
  return ::GetFileAttributesW(WideFromUtf8(name).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

}  // namespace keyseq::testing

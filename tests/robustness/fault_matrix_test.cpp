// Every way a run can fail on a real disk, provoked with a fault that binds
// root (permission bits do not), and what the run leaves behind: the exact
// message, every file before the failure complete and byte-exact, no file
// after it, and the failing file as the failure leaves it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "platform/line_buffer.h"
#include "tests/support/child_holder.h"
#include "tests/support/scratch_dir.h"

namespace keyseq {
namespace {

using testing::ChildHolder;
using testing::Exists;
using testing::ReadText;
using testing::ScratchDir;
using testing::WriteText;

// The file at which the output faults are placed, and the last file a run
// may write: a fault that fails to fire still ends the run there, so the
// test stays quick and shows the extra files.
constexpr int kFaultFile = 5;
constexpr int kLastFile = kFaultFile + 3;

// Entries of every sign and length, none equal to its position, so that a
// slip in order or format shows in the files.
std::int32_t SampleEntry(int i) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u);
}

std::string SampleKeyText() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(SampleEntry(i)) + "\r\n";
  return text;
}

// Sequence file n of the sample table, worked out from the ordering rule:
// line k holds entry ((n AND 15) + k * (2 * (n div 256) + 1)) mod 256.
std::string ExpectedSequenceFile(int n) {
  std::string text;
  for (int k = 0; k < 256; ++k) {
    int position = ((n & 0x0F) + k * (2 * (n / 256) + 1)) % 256;
    text += std::to_string(SampleEntry(position)) + "\r\n";
  }
  return text;
}

std::string Name(int n) { return std::to_string(n) + ".TXT"; }

bool IsDirectory(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LinkTarget(const std::string& name) {
  char target[256];
  ssize_t n = ::readlink(name.c_str(), target, sizeof target);
  return n < 0 ? "" : std::string(target, static_cast<std::size_t>(n));
}

/// The run's window in these tests: records the titles, can act when a
/// title appears (to bring on a fault in the middle of the run), and stops
/// the run after kLastFile.
class MatrixHost final : public RunHost {
 public:
  explicit MatrixHost(bool& stop_requested) : stop_requested_(stop_requested) {}
  LineBuffer& Lines() override { return lines_; }
  void SetTitle(std::string_view title) override {
    titles.emplace_back(title);
    if (on_title) on_title(titles.back());
    if (titles.back() == std::to_string(kLastFile)) stop_requested_ = true;
  }
  void ProcessMessages() override {}

  std::vector<std::string> titles;
  std::function<void(const std::string&)> on_title;

 private:
  LineBuffer lines_;
  bool& stop_requested_;
};

/// What a fault needs beyond the files it puts in place: a process holding
/// a file, a small disk, a file size limit. Everything is undone when it
/// ends, also when the test fails.
class Scene {
 public:
  explicit Scene(const ScratchDir& scratch) : scratch_(scratch) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    holder.reset();
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
      std::signal(SIGXFSZ, saved_handler_);
    }
    if (!mount_point_.empty()) {
      if (::chdir(scratch_.path().c_str()) != 0) ADD_FAILURE() << "chdir back";
      ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
  }

  /// Mounts a tmpfs of `bytes` on a new folder and makes it the working
  /// directory. The mount lives in a mount namespace of this process only,
  /// so it cannot outlive the process or show outside it. False where the
  /// machine does not allow it; the working directory is then unchanged.
  bool MountSmallDisk(std::size_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // Keep mounts made here from reaching the namespace we came from.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return false;
    }
    std::string point = scratch_.path() + "/disk";
    std::string options = "size=" + std::to_string(bytes);
    if (::mkdir(point.c_str(), 0755) != 0 ||
        ::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
      return false;
    }
    mount_point_ = point;
    if (::chdir(point.c_str()) != 0) ADD_FAILURE() << "chdir " << point;
    return true;
  }

  /// From now on no write may take a file beyond `bytes`; a write that
  /// would is cut short there, as on a disk that fills up.
  void LimitFileSize(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_limit_;
    limit.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    limited_ = true;
  }

  std::unique_ptr<ChildHolder> holder;
  /// Set when the fault comes from a title (a file in the middle of a run).
  std::function<void(const std::string&)> on_title;
  /// How the fault was brought on, where there was a choice.
  std::string note;

 private:
  const ScratchDir& scratch_;
  std::string mount_point_;
  bool limited_ = false;
  struct rlimit saved_limit_ {};
  void (*saved_handler_)(int) = SIG_DFL;
};

void Hold(Scene& scene, const std::string& name, ChildHolder::Mode mode) {
  scene.holder = std::make_unique<ChildHolder>(name, mode);
  ASSERT_TRUE(scene.holder->holding()) << "the child could not open " << name;
}

const std::string kOldContent = "left from an earlier run\r\n";

/// What the file that failed holds afterwards.
enum class Keeps {
  kNoFile,      // the key file failed: no sequence file at all
  kOldContent,  // a create failure: the file there before, untouched
  kDirectory,   // a create failure on a directory, which stays one
  kPrefix,      // a write failure: the first part of the text, maybe none
};

/// For Keeps::kPrefix: any length, where the fault decides it.
constexpr std::size_t kAnyLength = std::size_t(-1);

struct FaultCase {
  const char* name;
  void (*arrange)(Scene& scene);
  std::string message;
  Keeps keeps;
  /// For Keeps::kPrefix: how many bytes reach the file, or kAnyLength.
  std::size_t reached = kAnyLength;
};

// ---- The key file (no sequence file may appear) ----

void KeyMissing(Scene&) {}

void KeyIsDirectory(Scene&) { ASSERT_EQ(::mkdir("KEY.TXT", 0755), 0); }

void KeyHeldForWriting(Scene& scene) {
  WriteText("KEY.TXT", SampleKeyText());
  Hold(scene, "KEY.TXT", ChildHolder::Mode::kWrite);
}

void KeyAboveCapacity(Scene&) {
  // A valid table, then NULs up to one byte past the capacity: the size
  // counts before the NUL cut, so the file is refused.
  WriteText("KEY.TXT", SampleKeyText());
  ASSERT_EQ(::truncate("KEY.TXT", static_cast<off_t>(kMemoCapacity + 1)), 0);
}

void KeyEndless(Scene&) { ASSERT_EQ(::symlink("/dev/zero", "KEY.TXT"), 0); }

void KeyReadFails(Scene&) {
  // Opens as a regular file; reading this process's memory at address 0
  // fails.
  ASSERT_EQ(::symlink("/proc/self/mem", "KEY.TXT"), 0);
}

void KeyLineInvalid(Scene&) {
  std::string text = SampleKeyText();
  text.replace(0, text.find("\r\n"), " 4 2");
  WriteText("KEY.TXT", text);
}

void KeyLineMissing(Scene&) {
  std::string text = SampleKeyText();
  text.resize(text.rfind("\r\n", text.size() - 3) + 2);  // 255 lines
  WriteText("KEY.TXT", text);
}

// ---- A sequence file (files 0 to 4 complete, 5 as the failure left it) ----

// The sample key, and files 0 to 2 left from an earlier run: one longer
// than its new content, one shorter, one of the same length, so that the
// files before the failure show they were replaced whole.
void WithSampleKey(Scene&) {
  WriteText("KEY.TXT", SampleKeyText());
  WriteText(Name(0), std::string(5000, 'o'));
  WriteText(Name(1), "1\r\n");
  std::string same_length = ExpectedSequenceFile(2);
  std::reverse(same_length.begin(), same_length.end());
  WriteText(Name(2), same_length);
}

void OutputIsDirectory(Scene& scene) {
  WithSampleKey(scene);
  ASSERT_EQ(::mkdir(Name(kFaultFile).c_str(), 0755), 0);
}

void OutputReadOnly(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  ASSERT_EQ(::chmod(Name(kFaultFile).c_str(), 0444), 0);
}

void OutputHeldForReading(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  Hold(scene, Name(kFaultFile), ChildHolder::Mode::kRead);
}

void OutputHeldForWriting(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  Hold(scene, Name(kFaultFile), ChildHolder::Mode::kWrite);
}

void DiskFull(Scene& scene) {
  // A tmpfs holds each small file in one page: room for KEY.TXT and files 0
  // to 4, none for file 5. Without the right to mount, /dev/full stands in.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (scene.MountSmallDisk((kFaultFile + 1) * page)) {
    scene.note = "a tmpfs of " + std::to_string(kFaultFile + 1) + " pages";
  } else {
    scene.note = "/dev/full (no right to mount a tmpfs here)";
    ASSERT_EQ(::symlink("/dev/full", Name(kFaultFile).c_str()), 0);
  }
  WithSampleKey(scene);
}

// How much of a file a write may take once the limit below is set.
constexpr std::size_t kSizeLimit = 1000;

// Sets a file size limit when the run begins file 5: its write is cut
// short after kSizeLimit bytes.
void LimitAtFaultFile(Scene& scene) {
  scene.on_title = [&scene](const std::string& title) {
    if (title == std::to_string(kFaultFile)) scene.LimitFileSize(kSizeLimit);
  };
}

void FileSizeLimitMidFile(Scene& scene) {
  WithSampleKey(scene);
  LimitAtFaultFile(scene);
}

// A file left from an earlier run, shorter than the new one but longer
// than what reaches it: none of its bytes may stay behind the part written.
void FileSizeLimitOverShorterFile(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), std::string(2 * kSizeLimit, 'z'));
  LimitAtFaultFile(scene);
}

void FileSizeLimitOverLongerFile(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), std::string(5 * kSizeLimit, 'z'));
  LimitAtFaultFile(scene);
}

const FaultCase kCases[] = {
    {"KeyMissing", KeyMissing, "Cannot open file KEY.TXT", Keeps::kNoFile},
    {"KeyIsDirectory", KeyIsDirectory, "Cannot open file KEY.TXT", Keeps::kNoFile},
    {"KeyHeldForWriting", KeyHeldForWriting, "Cannot open file KEY.TXT",
     Keeps::kNoFile},
    {"KeyAboveCapacity", KeyAboveCapacity, "Text exceeds memo capacity",
     Keeps::kNoFile},
    {"KeyEndless", KeyEndless, "Text exceeds memo capacity", Keeps::kNoFile},
    {"KeyReadFails", KeyReadFails, "Stream read error", Keeps::kNoFile},
    {"KeyLineInvalid", KeyLineInvalid, "' 4 2' is not a valid integer value",
     Keeps::kNoFile},
    {"KeyLineMissing", KeyLineMissing, "'' is not a valid integer value",
     Keeps::kNoFile},
    {"OutputIsDirectory", OutputIsDirectory, "Cannot create file 5.TXT",
     Keeps::kDirectory},
    {"OutputReadOnly", OutputReadOnly, "Cannot create file 5.TXT",
     Keeps::kOldContent},
    {"OutputHeldForReading", OutputHeldForReading, "Cannot create file 5.TXT",
     Keeps::kOldContent},
    {"OutputHeldForWriting", OutputHeldForWriting, "Cannot create file 5.TXT",
     Keeps::kOldContent},
    {"DiskFull", DiskFull, "Stream write error", Keeps::kPrefix},
    {"FileSizeLimitMidFile", FileSizeLimitMidFile, "Stream write error",
     Keeps::kPrefix, kSizeLimit},
    {"FileSizeLimitOverShorterFile", FileSizeLimitOverShorterFile,
     "Stream write error", Keeps::kPrefix, kSizeLimit},
    {"FileSizeLimitOverLongerFile", FileSizeLimitOverLongerFile,
     "Stream write error", Keeps::kPrefix, kSizeLimit},
};

// Names the case in gtest's output instead of dumping its bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrixTest, FailsWithItsMessageAndLosesNothing) {
  const FaultCase& fault = GetParam();
  ScratchDir scratch;
  Scene scene(scratch);
  fault.arrange(scene);
  if (::testing::Test::HasFatalFailure()) return;
  if (!scene.note.empty()) {
    ::testing::Test::RecordProperty("fault", scene.note);
    std::cout << "[ fault    ] " << scene.note << "\n";
  }

  bool StopRequested = false;
  MatrixHost host(StopRequested);
  host.on_title = scene.on_title;
  KeyTableEntries KeyTable{};
  std::string message = "(the run ended without an error)";
  try {
    GenerationRun(host, KeyTable, StopRequested);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, fault.message);

  const int failing = fault.keeps == Keeps::kNoFile ? 0 : kFaultFile;
  if (fault.keeps == Keeps::kNoFile) {
    EXPECT_TRUE(host.titles.empty()) << "the title changed to " << host.titles[0];
  } else {
    ASSERT_FALSE(host.titles.empty());
    EXPECT_EQ(host.titles.back(), std::to_string(kFaultFile));
  }
  for (int n = 0; n < failing; ++n) {
    EXPECT_EQ(ReadText(Name(n)), ExpectedSequenceFile(n)) << Name(n);
  }
  for (int n = failing + 1; n <= kLastFile; ++n) {
    EXPECT_FALSE(Exists(Name(n))) << Name(n) << " was written after the failure";
  }

  const std::string failed = Name(failing);
  switch (fault.keeps) {
    case Keeps::kNoFile:
      EXPECT_FALSE(Exists(failed));
      break;
    case Keeps::kOldContent:
      EXPECT_EQ(ReadText(failed), kOldContent);
      break;
    case Keeps::kDirectory:
      EXPECT_TRUE(IsDirectory(failed));
      break;
    case Keeps::kPrefix:
      if (LinkTarget(failed) == "/dev/full") break;  // nothing can reach it
      std::string partial = ReadText(failed);
      std::string whole = ExpectedSequenceFile(failing);
      EXPECT_LT(partial.size(), whole.size());
      if (fault.reached != kAnyLength) {
        EXPECT_EQ(partial.size(), fault.reached);
      }
      EXPECT_EQ(partial, whole.substr(0, partial.size()));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCause, FaultMatrixTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The edge of the capacity on a real disk: a file of exactly the capacity
// (a table, then NULs) loads; the row above refuses one byte more.
TEST(KeyFileCapacityTest, FileOfExactlyTheCapacityLoads) {
  ScratchDir scratch;
  WriteText("KEY.TXT", SampleKeyText());
  ASSERT_EQ(::truncate("KEY.TXT", static_cast<off_t>(kMemoCapacity)), 0);
  LineBuffer lines;
  KeyTableEntries KeyTable{};
  LoadKeyTable(lines, KeyTable);
  EXPECT_EQ(KeyTable[255], SampleEntry(255));
}

}  // namespace
}  // namespace keyseq

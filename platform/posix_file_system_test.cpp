// The real disk, with faults that bind root as well: directories where
// files are expected, files that another process holds open, read-only
// marks, devices that fail.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "tests/support/child_holder.h"
#include "tests/support/scratch_dir.h"

namespace keyseq {
namespace {

using testing::ChildHolder;
using testing::ReadText;
using testing::WriteText;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name, std::size_t limit = 1 << 20) {
    std::string content = "stale";
    disk_.ReadFile(name, limit, content);
    return content;
  }
  testing::ScratchDir scratch_;
  FileSystem& disk_ = RealFileSystem();
};

TEST_F(PosixFileSystemTest, ReadsAWholeFile) {
  std::string big(300000, 'x');
  big[123456] = '\0';
  WriteText("KEY.TXT", big);
  EXPECT_EQ(Read("KEY.TXT"), big);
  WriteText("EMPTY", "");
  EXPECT_EQ(Read("EMPTY"), "");
}

TEST_F(PosixFileSystemTest, ReadsAtMostTheLimit) {
  WriteText("KEY.TXT", "0123456789");
  EXPECT_EQ(Read("KEY.TXT", 4), "0123");
  ASSERT_EQ(::symlink("/dev/zero", "ENDLESS"), 0);
  EXPECT_EQ(Read("ENDLESS", 200001), std::string(200001, '\0'));
}

TEST_F(PosixFileSystemTest, ReadsAFifoWithoutWaiting) {
  ASSERT_EQ(::mkfifo("KEY.TXT", 0644), 0);
  EXPECT_EQ(Read("KEY.TXT"), "");
}

TEST_F(PosixFileSystemTest, ReadsAFileOthersHaveOpenForReading) {
  WriteText("KEY.TXT", "1\n");
  ChildHolder reader("KEY.TXT", ChildHolder::Mode::kRead);
  ASSERT_TRUE(reader.holding());
  EXPECT_EQ(Read("KEY.TXT"), "1\n");
}

TEST_F(PosixFileSystemTest, RefusesToOpenWhatCannotBeRead) {
  ASSERT_EQ(::mkdir("DIR.TXT", 0755), 0);
  WriteText("HELD.TXT", "1\n");
  ChildHolder writer("HELD.TXT", ChildHolder::Mode::kWrite);
  ASSERT_TRUE(writer.holding());
  for (const char* name : {"MISSING.TXT", "DIR.TXT", "HELD.TXT", "no/KEY.TXT"}) {
    try {
      Read(name);
      ADD_FAILURE() << name << " was read";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.what(), std::string("Cannot open file ") + name);
    }
  }
}

TEST_F(PosixFileSystemTest, ReportsAReadThatFailsAfterTheOpen) {
  // Offset 0 of a process's own memory is never mapped: the read fails.
  ASSERT_EQ(::symlink("/proc/self/mem", "KEY.TXT"), 0);
  std::string content;
  EXPECT_THROW(disk_.ReadFile("KEY.TXT", 100, content), ReadError);
}

TEST_F(PosixFileSystemTest, CreatesAndReplacesFilesWhole) {
  disk_.WriteFile("1.TXT", "new\r\n");
  EXPECT_EQ(ReadText("1.TXT"), "new\r\n");
  WriteText("2.TXT", std::string(5000, 'o'));
  disk_.WriteFile("2.TXT", "short\r\n");
  EXPECT_EQ(ReadText("2.TXT"), "short\r\n");
}

TEST_F(PosixFileSystemTest, RefusesToCreateWhatIsTakenAndLeavesItAlone) {
  ASSERT_EQ(::mkdir("DIR.TXT", 0755), 0);
  WriteText("READONLY.TXT", "keep");
  ASSERT_EQ(::chmod("READONLY.TXT", 0444), 0);
  WriteText("READ.TXT", "keep");
  ChildHolder reader("READ.TXT", ChildHolder::Mode::kRead);
  WriteText("WRITE.TXT", "keep");
  ChildHolder writer("WRITE.TXT", ChildHolder::Mode::kWrite);
  ASSERT_TRUE(reader.holding() && writer.holding());
  ASSERT_EQ(::mkfifo("FIFO.TXT", 0644), 0);

  for (const char* name : {"DIR.TXT", "READONLY.TXT", "READ.TXT", "WRITE.TXT",
                           "FIFO.TXT", "no/1.TXT"}) {
    try {
      disk_.WriteFile(name, "new content\r\n");
      ADD_FAILURE() << name << " was written";
    } catch (const CreateError& e) {
      EXPECT_EQ(e.what(), std::string("Cannot create file ") + name);
    }
  }
  for (const char* name : {"READONLY.TXT", "READ.TXT", "WRITE.TXT"}) {
    EXPECT_EQ(ReadText(name), "keep") << name;
  }
}

TEST_F(PosixFileSystemTest, ReportsAShortWrite) {
  ASSERT_EQ(::symlink("/dev/full", "5.TXT"), 0);
  EXPECT_THROW(disk_.WriteFile("5.TXT", "1\r\n"), WriteError);
}

// Lowers the file size limit for its lifetime, so that a write stops
// part-way as on a full disk: a limit that binds root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit saved_ {};
  sighandler_t old_handler_;
};

TEST_F(PosixFileSystemTest, AWriteCutShortLeavesOnlyThePartThatReachedTheFile) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + "\r\n";
  // A new file, an older shorter one (overwritten in place) and an older
  // longer one (emptied first): each must end as the text's first bytes.
  WriteText("SHORTER.TXT", std::string(500, 'o'));
  WriteText("LONGER.TXT", std::string(5000, 'o'));
  for (const char* name : {"NEW.TXT", "SHORTER.TXT", "LONGER.TXT"}) {
    {
      FileSizeLimit limit(300);
      EXPECT_THROW(disk_.WriteFile(name, text), WriteError) << name;
    }
    EXPECT_EQ(ReadText(name), text.substr(0, 300)) << name;
  }
}

TEST_F(PosixFileSystemTest, SurvivesTheLeaseBreakSignal) {
  // A lease holder gets SIGIO when another process opens its file; that
  // must not end the process. The second write replaces the file, under a
  // lease.
  disk_.WriteFile("1.TXT", "x");
  disk_.WriteFile("1.TXT", "y");
  ASSERT_EQ(::raise(SIGIO), 0);
  SUCCEED();
}

}  // namespace
}  // namespace keyseq

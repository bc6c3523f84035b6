// The real disk, with faults that bind root as well: directories where
// files are expected, files that another process holds open, read-only
// marks, planted links, devices that fail. Each refusal is checked with its
// cause, the words a terminal shows after the message.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "tests/support/child_holder_linux.h"
#include "tests/support/file_size_limit_posix.h"
#include "tests/support/key_texts.h"
#include "tests/support/private_mounts_linux.h"
#include "tests/support/refusal_causes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_at_posix.h"

namespace keyseq {
namespace {

namespace causes = keyseq::testing::causes;

using testing::ChildHolder;
using testing::FileSizeLimit;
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

TEST_F(PosixFileSystemTest, ReadsAFileOthersHaveOpenForReading) {
  WriteText("KEY.TXT", "1\n");
  ChildHolder reader("KEY.TXT", ChildHolder::Mode::kRead);
  ASSERT_TRUE(reader.holding());
  EXPECT_EQ(Read("KEY.TXT"), "1\n");
}

// A FIFO whose writer never writes, and a socket, would keep a read
// waiting for ever: both are refused at once.
TEST_F(PosixFileSystemTest, RefusesToOpenWhatCannotBeReadAndSaysWhy) {
  ASSERT_EQ(::mkdir("DIR.TXT", 0755), 0);
  WriteText("HELD.TXT", "1\n");
  ChildHolder writer("HELD.TXT", ChildHolder::Mode::kWrite);
  ASSERT_TRUE(writer.holding());
  ASSERT_EQ(::mkfifo("FIFO.TXT", 0644), 0);
  ChildHolder idle_writer("FIFO.TXT", ChildHolder::Mode::kReadWrite);
  ASSERT_TRUE(idle_writer.holding());
  ASSERT_EQ(::mkfifo("LONE FIFO.TXT", 0644), 0);
  testing::SocketAt socket("SOCKET.TXT");
  ASSERT_TRUE(socket.bound());
  const std::pair<const char*, std::string> cases[] = {
      {"MISSING.TXT", "No such file or directory"},
      {"DIR.TXT", "Is a directory"},
      {"HELD.TXT", kHeldOpenCause},
      {"no/KEY.TXT", "No such file or directory"},
      {"FIFO.TXT", causes::kFifo},
      {"LONE FIFO.TXT", causes::kFifo},
      {"SOCKET.TXT", causes::kSocket},
  };
  for (const auto& [name, cause] : cases) {
    try {
      Read(name);
      ADD_FAILURE() << name << " was read";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.what(), std::string("Cannot open file ") + name);
      EXPECT_EQ(e.cause(), cause) << name;
    }
  }
}

TEST_F(PosixFileSystemTest, ReadsThroughASymbolicLink) {
  WriteText("real key", "1\n");
  ASSERT_EQ(::symlink("real key", "KEY.TXT"), 0);
  EXPECT_EQ(Read("KEY.TXT"), "1\n");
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

// A name that WriteFile must refuse: `arrange` puts the obstacle at N.TXT
// (and, for links, what they lead to in the folder "elsewhere"), with
// `holder` to keep a file open where the case needs one.
struct CreateRefusal {
  const char* label;
  void (*arrange)(std::unique_ptr<ChildHolder>& holder);
  std::string cause;
};

// gtest prints a case by its label, never by its bytes.
void PrintTo(const CreateRefusal& refusal, std::ostream* out) {
  *out << refusal.label;
}

// What links and other names lead to: files that a refused write must leave
// exactly as they are, and a name a dangling link points at, which must not
// come into being.
const std::string kKeep = "keep\n";
constexpr const char* kElsewhereFile = "elsewhere/file";
constexpr const char* kElsewhereNothing = "elsewhere/nothing";

void Hold(std::unique_ptr<ChildHolder>& holder, ChildHolder::Mode mode) {
  WriteText("N.TXT", kKeep);
  holder = std::make_unique<ChildHolder>("N.TXT", mode);
  ASSERT_TRUE(holder->holding());
}

const CreateRefusal kCreateRefusals[] = {
    {"Directory", [](auto&) { ASSERT_EQ(::mkdir("N.TXT", 0755), 0); },
     "Is a directory"},
    {"ReadOnlyFile",
     [](auto&) {
       WriteText("N.TXT", kKeep);
       ASSERT_EQ(::chmod("N.TXT", 0444), 0);
     },
     causes::kReadOnly},
    {"HeldForReading", [](auto& h) { Hold(h, ChildHolder::Mode::kRead); },
     kHeldOpenCause},
    {"HeldForWriting", [](auto& h) { Hold(h, ChildHolder::Mode::kWrite); },
     kHeldOpenCause},
    {"FifoWithoutReader", [](auto&) { ASSERT_EQ(::mkfifo("N.TXT", 0644), 0); },
     causes::kFifo},
    {"FifoWithAReader",
     [](auto& h) {
       ASSERT_EQ(::mkfifo("N.TXT", 0644), 0);
       h = std::make_unique<ChildHolder>("N.TXT",
                                         ChildHolder::Mode::kReadWrite);
       ASSERT_TRUE(h->holding());
     },
     causes::kFifo},
    {"CharacterDevice",
     [](auto&) {
       if (::mknod("N.TXT", S_IFCHR | 0666, makedev(1, 3)) != 0) {
         GTEST_SKIP() << "no right to make a device node here";
       }
     },
     causes::kDevice},
    {"Socket",
     [](auto&) {
       // The socket's name stays when its descriptor closes.
       ASSERT_TRUE(testing::SocketAt("N.TXT").bound());
     },
     causes::kSocket},
    {"LinkToAFile",
     [](auto&) { ASSERT_EQ(::symlink(kElsewhereFile, "N.TXT"), 0); },
     causes::kSymbolicLink},
    {"DanglingLink",
     [](auto&) { ASSERT_EQ(::symlink(kElsewhereNothing, "N.TXT"), 0); },
     causes::kSymbolicLink},
    {"LinkToACharacterDevice",
     [](auto&) { ASSERT_EQ(::symlink("/dev/null", "N.TXT"), 0); },
     causes::kSymbolicLink},
    {"LinkToAFolder",
     [](auto&) { ASSERT_EQ(::symlink("elsewhere", "N.TXT"), 0); },
     causes::kSymbolicLink},
    {"HardLinkToAFile",
     [](auto&) { ASSERT_EQ(::link(kElsewhereFile, "N.TXT"), 0); },
     causes::kOtherNames},
};

class CreateRefusalTest : public PosixFileSystemTest,
                          public ::testing::WithParamInterface<CreateRefusal> {
};

TEST_P(CreateRefusalTest, RefusesWithItsCauseAndLeavesEverythingAlone) {
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  WriteText(kElsewhereFile, kKeep);
  std::unique_ptr<ChildHolder> holder;
  GetParam().arrange(holder);
  if (HasFatalFailure() || IsSkipped()) return;
  struct stat before {};
  ASSERT_EQ(::lstat("N.TXT", &before), 0);

  try {
    disk_.WriteFile("N.TXT", "new content\r\n");
    ADD_FAILURE() << "N.TXT was written";
  } catch (const CreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file N.TXT");
    EXPECT_EQ(e.cause(), GetParam().cause);
  }
  struct stat after {};
  ASSERT_EQ(::lstat("N.TXT", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode) << "N.TXT changed its kind";
  EXPECT_EQ(after.st_size, before.st_size) << "N.TXT changed its size";
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(ReadText("N.TXT"), kKeep);
  }
  EXPECT_EQ(ReadText(kElsewhereFile), kKeep);
  EXPECT_FALSE(testing::Exists(kElsewhereNothing));
}

INSTANTIATE_TEST_SUITE_P(EveryObstacle, CreateRefusalTest,
                         ::testing::ValuesIn(kCreateRefusals),
                         [](const auto& info) {
                           return std::string(info.param.label);
                         });

TEST_F(PosixFileSystemTest, RefusesWhereTheFolderIsMissing) {
  try {
    disk_.WriteFile("no/1.TXT", "1\r\n");
    ADD_FAILURE() << "written";
  } catch (const CreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file no/1.TXT");
    EXPECT_EQ(e.cause(), "No such file or directory");
  }
}

// The key file is read first; an output name that leads to it under any
// other name is refused, so the key keeps its content.
TEST_F(PosixFileSystemTest, NeverWritesTheFileReadLast) {
  const std::string key = testing::IdentityKeyText();
  struct Case {
    const char* label;
    void (*arrange)();
    std::string cause;
  };
  const Case cases[] = {
      {"300.TXT is a symbolic link to KEY.TXT",
       [] { ASSERT_EQ(::symlink("KEY.TXT", "300.TXT"), 0); },
       causes::kSymbolicLink},
      {"300.TXT is another name of KEY.TXT",
       [] { ASSERT_EQ(::link("KEY.TXT", "300.TXT"), 0); }, causes::kKeyFile},
  };
  for (const Case& c : cases) {
    WriteText("KEY.TXT", key);
    c.arrange();
    EXPECT_EQ(Read("KEY.TXT"), key);
    try {
      disk_.WriteFile("300.TXT", "0\r\n");
      ADD_FAILURE() << c.label << ": written";
    } catch (const CreateError& e) {
      EXPECT_EQ(e.cause(), c.cause) << c.label;
    }
    EXPECT_EQ(ReadText("KEY.TXT"), key) << c.label;
    ASSERT_EQ(::unlink("300.TXT"), 0);
  }

  // KEY.TXT a link to 300.TXT, a regular file of one name: reading the key
  // through the link is fine, writing 300.TXT is not.
  ASSERT_EQ(::unlink("KEY.TXT"), 0);
  WriteText("300.TXT", key);
  ASSERT_EQ(::symlink("300.TXT", "KEY.TXT"), 0);
  EXPECT_EQ(Read("KEY.TXT"), key);
  try {
    disk_.WriteFile("300.TXT", "0\r\n");
    ADD_FAILURE() << "300.TXT, the key file, was written";
  } catch (const CreateError& e) {
    EXPECT_EQ(e.cause(), causes::kKeyFile);
  }
  EXPECT_EQ(ReadText("300.TXT"), key);
  // Once another file has been read, 300.TXT is an output file like any.
  WriteText("OTHER", "1\n");
  Read("OTHER");
  disk_.WriteFile("300.TXT", "0\r\n");
  EXPECT_EQ(ReadText("300.TXT"), "0\r\n");

  // So is the file read last once its name leads elsewhere: here the old
  // key moved to 301.TXT, and a new key took its name.
  WriteText("KEY2.TXT", key);
  Read("KEY2.TXT");
  ASSERT_EQ(::rename("KEY2.TXT", "301.TXT"), 0);
  WriteText("KEY2.TXT", key);
  disk_.WriteFile("301.TXT", "0\r\n");
  EXPECT_EQ(ReadText("301.TXT"), "0\r\n");
}

// What is mounted over a file belongs elsewhere: a device such as
// /dev/full, or a file from another folder. Neither is written.
TEST_F(PosixFileSystemTest, RefusesWhatIsMountedOverAFile) {
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  WriteText(kElsewhereFile, kKeep);
  WriteText("5.TXT", "old\r\n");
  WriteText("6.TXT", "old\r\n");
  testing::PrivateMounts mounts;
  if (!mounts.BindOver("/dev/full", "5.TXT") ||
      !mounts.BindOver(kElsewhereFile, "6.TXT")) {
    GTEST_SKIP() << "mounting is not permitted here";
  }
  const std::pair<const char*, std::string> cases[] = {
      {"5.TXT", causes::kDevice},
      {"6.TXT", causes::kMountPoint},
  };
  for (const auto& [name, cause] : cases) {
    try {
      disk_.WriteFile(name, "1\r\n");
      ADD_FAILURE() << name << " was written";
    } catch (const CreateError& e) {
      EXPECT_EQ(e.cause(), cause) << name;
    }
  }
  EXPECT_EQ(ReadText(kElsewhereFile), kKeep);
}

// A disk that fills up: a tmpfs of two pages takes the first part of a
// text of three, for root too.
TEST_F(PosixFileSystemTest, ReportsAWriteToAFullDisk) {
  ASSERT_EQ(::mkdir("small", 0755), 0);
  testing::PrivateMounts mounts;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (!mounts.MountTmpfs("small", 2 * page)) {
    GTEST_SKIP() << "mounting is not permitted here";
  }
  const std::string text(3 * page, 'x');
  try {
    disk_.WriteFile("small/5.TXT", text);
    ADD_FAILURE() << "the write succeeded";
  } catch (const WriteError& e) {
    EXPECT_EQ(e.cause(), "No space left on device");
  }
  const std::string kept = ReadText("small/5.TXT");
  EXPECT_LT(kept.size(), text.size());
  EXPECT_EQ(kept, text.substr(0, kept.size()));
}

TEST_F(PosixFileSystemTest, AWriteCutShortLeavesOnlyThePartThatReachedTheFile) {
  const std::string text = testing::IdentityKeyText();
  // A new file, an older shorter one and an older longer one (both
  // overwritten in place, then cut): each must end as the text's first
  // bytes.
  WriteText("SHORTER.TXT", std::string(500, 'o'));
  WriteText("LONGER.TXT", std::string(5000, 'o'));
  for (const char* name : {"NEW.TXT", "SHORTER.TXT", "LONGER.TXT"}) {
    try {
      FileSizeLimit limit(300);
      disk_.WriteFile(name, text);
      ADD_FAILURE() << name << " was written whole";
    } catch (const WriteError& e) {
      EXPECT_EQ(e.cause(), "File too large") << name;
    }
    EXPECT_EQ(ReadText(name), text.substr(0, 300)) << name;
  }
}

// In a process of its own, where nothing has touched SIGXFSZ yet: a write
// beyond the file size limit is an error, not the signal's death.
TEST_F(PosixFileSystemTest, AFileSizeLimitOfZeroIsAWriteErrorNotDeath) {
  // The child runs this test anew in a fresh process and leaves by _Exit,
  // so it removes its own scratch folder first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto write_under_limit = [this] {
    ::signal(SIGXFSZ, SIG_DFL);
    int code = 3;
    {
      FileSizeLimit limit(0);
      try {
        RealFileSystem().WriteFile("0.TXT", "0\r\n");
      } catch (const WriteError& e) {
        code = e.cause() == "File too large" ? 0 : 2;
      }
    }
    ::unlink("0.TXT");
    if (::chdir("/") != 0 || ::rmdir(scratch_.path().c_str()) != 0) code = 4;
    std::_Exit(code);
  };
  EXPECT_EXIT(write_under_limit(), ::testing::ExitedWithCode(0), "");
}

// A page of memory whose first read waits until Release: it stands behind
// a userfaultfd, whose fault this process answers only then. A write from
// it waits inside the system call, at a moment the test chooses.
class HeldPage {
 public:
  HeldPage() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    fd_ = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
    if (fd_ < 0) return;
    uffdio_api api{};
    api.api = UFFD_API;
    if (::ioctl(fd_, UFFDIO_API, &api) != 0) return;
    void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    memory_ = static_cast<char*>(memory);
    uffdio_register registration{};
    registration.range = {reinterpret_cast<std::uintptr_t>(memory_), size_};
    registration.mode = UFFDIO_REGISTER_MODE_MISSING;
    usable_ = ::ioctl(fd_, UFFDIO_REGISTER, &registration) == 0;
  }
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
  ~HeldPage() {
    if (memory_ != nullptr) ::munmap(memory_, size_);
    if (fd_ >= 0) ::close(fd_);
  }

  /// False where the system gives no userfaultfd (a kernel without it, a
  /// process not allowed to take kernel faults).
  bool usable() const { return usable_; }
  /// The page's first `length` bytes (at most a page), not read yet.
  std::string_view View(std::size_t length) const { return {memory_, length}; }
  /// True once something reads the page and waits, within 10 s.
  bool AwaitRead() {
    pollfd ready{fd_, POLLIN, 0};
    uffd_msg message{};
    return ::poll(&ready, 1, 10000) == 1 &&
           ::read(fd_, &message, sizeof message) == sizeof message &&
           message.event == UFFD_EVENT_PAGEFAULT;
  }
  /// Fills the page with `content` and lets the read that waits go on.
  bool Release(const std::string& content) {
    std::string page = content;
    page.resize(size_, '\0');
    uffdio_copy copy{};
    copy.dst = reinterpret_cast<std::uintptr_t>(memory_);
    copy.src = reinterpret_cast<std::uintptr_t>(page.data());
    copy.len = size_;
    return ::ioctl(fd_, UFFDIO_COPY, &copy) == 0;
  }

 private:
  std::size_t size_;
  int fd_ = -1;
  char* memory_ = nullptr;
  bool usable_ = false;
};

// The state of the lease this process holds on the file `st`, as
// /proc/locks names it ("ACTIVE", "BREAKING"), or "" when it holds none.
std::string LeaseState(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  const std::string file = ":" + std::to_string(st.st_ino) + " ";
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, kind, state;
    if (!(words >> number >> kind >> state) || kind != "LEASE") continue;
    if (line.find(pid) != std::string::npos &&
        line.find(file) != std::string::npos) {
      return state;
    }
  }
  return "";
}

// In a process of its own, where nothing has touched SIGIO yet: another
// program opens a file while it is written under a write lease. The kernel
// sends the lease holder SIGIO and holds that open back; the write goes on
// to its end, whole, and the other program then has the file open, with
// the new text in it.
TEST_F(PosixFileSystemTest, SurvivesTheLeaseBreakSignal) {
  if (!HeldPage().usable()) GTEST_SKIP() << "no userfaultfd here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto break_the_lease = [this] {
    ::signal(SIGIO, SIG_DFL);
    std::string problems;
    {
      const std::string text = testing::IdentityKeyText();
      WriteText("1.TXT", "old");
      struct stat st {};
      ::stat("1.TXT", &st);
      HeldPage page;
      // Forked before the write opens the file, so that it shares none of
      // the write's descriptors (a shared one would keep the lease).
      ChildHolder reader("1.TXT", ChildHolder::Mode::kRead,
                         ChildHolder::When::kOnOpen);
      std::string write_error;
      std::thread writer([&] {
        try {
          disk_.WriteFile("1.TXT", page.View(text.size()));
        } catch (const Error& e) {
          write_error = e.what();
        }
      });
      if (!page.AwaitRead()) problems += "the write never read its text; ";
      // The write waits for its text, under the lease.
      if (LeaseState(st) != "ACTIVE") problems += "no write lease was held; ";
      // Once the other program's open waits on the lease, the text comes.
      bool breaking = false;
      std::thread releaser([&] {
        for (int i = 0; i < 10000 && !breaking; ++i) {
          breaking = LeaseState(st) == "BREAKING";
          if (!breaking)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!page.Release(text)) problems += "the text could not be given; ";
      });
      reader.Open();
      releaser.join();
      writer.join();
      if (!breaking) problems += "the lease was never broken; ";
      if (!reader.holding())
        problems += "the other program could not open the file; ";
      if (!write_error.empty())
        problems += "the write failed: " + write_error + "; ";
      if (ReadText("1.TXT") != text)
        problems += "the file does not hold the text; ";
      if (!LeaseState(st).empty()) problems += "the lease outlived the write; ";
      ::unlink("1.TXT");
    }
    if (::chdir("/") != 0 || ::rmdir(scratch_.path().c_str()) != 0) {
      problems += "the scratch folder stayed";
    }
    std::fputs(problems.c_str(), stderr);
    std::_Exit(problems.empty() ? 0 : 1);
  };
  EXPECT_EXIT(break_the_lease(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace keyseq

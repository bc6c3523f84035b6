// Every way a run can fail on a real disk, provoked with a fault that binds
// root (permission bits do not), and what the run leaves behind: the exact
// message and its cause, every file before the failure complete and
// byte-exact, no file after it, the failing file as the failure leaves it,
// and KEY.TXT and everything a planted link leads to exactly as they were.

#include <fcntl.h>
#include <linux/loop.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>  // renameat2
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "platform/line_buffer.h"
#include "tests/support/child_holder_linux.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_checks.h"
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
using testing::Exists;
using testing::ExpectedSequenceFile;
using testing::ReadText;
using testing::SampleEntry;
using testing::SampleKeyText;
using testing::ScratchDir;
using testing::WriteText;

// The file at which most output faults are placed. A run may write three
// files beyond the failing one: a fault that fails to fire still ends the
// run there, so the test stays quick and shows the extra files.
constexpr int kFaultFile = 5;
constexpr int kFilesBeyond = 3;

// The folder that planted links lead to, beside the run's folder: what is
// in it must come out of the run exactly as it went in.
constexpr const char* kElsewhere = "elsewhere";

std::string Name(int n) { return std::to_string(n) + ".TXT"; }

// `name` in that folder, as seen from the run's folder.
std::string Elsewhere(const std::string& name) {
  return std::string("../") + kElsewhere + "/" + name;
}

/// The run's window in these tests: records the files begun, can act when
/// one begins (to bring on a fault in the middle of the run), and stops the
/// run after `last_file`.
class MatrixHost final : public RunHost {
 public:
  MatrixHost(FileSystem& file_system, bool& stop_requested, int last_file)
      : lines_(file_system),
        stop_requested_(stop_requested),
        last_file_(last_file) {}
  LineBuffer& Lines() override { return lines_; }
  void BeginFile(std::int32_t SequenceNumber, std::int32_t) override {
    files_begun.push_back(SequenceNumber);
    if (on_file_begun) on_file_begun(SequenceNumber);
    if (SequenceNumber == last_file_) stop_requested_ = true;
  }
  void ProcessMessages() override {}

  std::vector<std::int32_t> files_begun;
  std::function<void(std::int32_t)> on_file_begun;

 private:
  LineBuffer lines_;
  bool& stop_requested_;
  std::int32_t last_file_;
};

/// What a fault needs beyond the files it puts in place: a process holding
/// a file, mounts, a file size limit, a file system that fails on cue.
/// Everything is undone when it ends, also when the test fails.
class Scene {
 public:
  Scene(const ScratchDir& scratch, mode_t folder_mode)
      : folder_mode(folder_mode), scratch_(scratch) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    holder.reset();
    if (loop_fd_ >= 0) {
      ::ioctl(loop_fd_, LOOP_CLR_FD, 0);
      ::close(loop_fd_);
    }
    size_limit_.reset();
    if (::chdir(scratch_.path().c_str()) != 0) ADD_FAILURE() << "chdir back";
    // The mounts end with `mounts`, after the working directory left them.
  }

  /// Mounts a tmpfs of `bytes` on a new folder and makes it the working
  /// directory. False where the machine does not allow it; the working
  /// directory is then unchanged.
  bool MountSmallDisk(std::size_t bytes) {
    const std::string point = scratch_.path() + "/disk";
    if (::mkdir(point.c_str(), 0755) != 0 || !mounts.MountTmpfs(point, bytes)) {
      return false;
    }
    if (::chdir(point.c_str()) != 0) ADD_FAILURE() << "chdir " << point;
    if (::chmod(".", folder_mode) != 0) ADD_FAILURE() << "chmod " << point;
    return true;
  }

  /// From now on no write may take a file beyond `bytes`; a write that
  /// would is cut short there, as on a disk that fills up. SIGXFSZ keeps
  /// its action: the file system must keep it from ending the process.
  void LimitFileSize(rlim_t bytes) {
    size_limit_.emplace(bytes);
    ASSERT_TRUE(size_limit_->in_force());
  }

  /// Attaches a free loop device to the file `image` and returns its
  /// minor number, or -1 where the machine does not allow it. It is
  /// detached when the scene ends.
  int AttachLoopDevice(const std::string& image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return -1;
    const int minor = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    if (minor < 0) return -1;
    const std::string device = "/dev/loop" + std::to_string(minor);
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    const bool attached =
        fd >= 0 && backing >= 0 && ::ioctl(fd, LOOP_SET_FD, backing) == 0;
    if (backing >= 0) ::close(backing);
    if (!attached) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    loop_fd_ = fd;
    return minor;
  }

  /// The mode of the run's folder (and of a disk that stands in for it).
  const mode_t folder_mode;
  testing::PrivateMounts mounts;
  std::unique_ptr<ChildHolder> holder;
  /// The file system the run uses: the disk, wrapped to fail on cue.
  testing::FaultyFileSystem file_system;
  /// Set when the fault comes as a file begins (in the middle of a run).
  std::function<void(std::int32_t)> on_file_begun;
  /// Set when the fault comes just before the run, after the files that
  /// must not change were looked at (a look would undo it).
  std::function<void()> before_run;
  /// How the fault was brought on, where there was a choice.
  std::string note;
  /// Set when the fault cannot be had on this machine: the case is skipped.
  std::string skip;

 private:
  const ScratchDir& scratch_;
  std::optional<testing::FileSizeLimit> size_limit_;
  int loop_fd_ = -1;
};

void Hold(Scene& scene, const std::string& name, ChildHolder::Mode mode) {
  scene.holder = std::make_unique<ChildHolder>(name, mode);
  ASSERT_TRUE(scene.holder->holding()) << "the child could not open " << name;
}

const std::string kOldContent = "left from an earlier run\r\n";

/// What the file that failed holds afterwards.
enum class Keeps {
  kNoFile,     // the key file failed: no sequence file at all
  kUntouched,  // a create failure: the name as it was, and what it leads to
  kPrefix,     // a write failure: the first part of the text, maybe none
};

/// For Keeps::kPrefix: any length, where the fault decides it.
constexpr std::size_t kAnyLength = std::size_t(-1);

/// In a cause, stands for the failing file's whole size in bytes.
constexpr const char* kWholeSize = "<size>";

/// The kinds of folder a run writes in: the running user's own, which
/// nobody else may change, and two that others may write to.
enum Folder : unsigned {
  kOwnFolder = 1,     // mode 755, the running user's
  kStickyFolder = 2,  // mode 1777, like /tmp
  kGroupFolder = 4,   // mode 2775, a group's project folder
};
constexpr unsigned kEveryFolder = kOwnFolder | kStickyFolder | kGroupFolder;

struct FolderKind {
  const char* name;
  Folder kind;
  mode_t mode;
};

const FolderKind kFolderKinds[] = {
    {"InOwnFolder", kOwnFolder, 0755},
    {"InStickyFolder", kStickyFolder, 01777},
    {"InGroupFolder", kGroupFolder, 02775},
};

struct FaultCase {
  const char* name;
  void (*arrange)(Scene& scene);
  std::string message;
  /// The cause the error carries (a terminal shows it after the message).
  std::string cause;
  Keeps keeps;
  /// For Keeps::kPrefix: how many bytes reach the file, or kAnyLength.
  std::size_t reached = kAnyLength;
  /// The sequence file that fails.
  int at = kFaultFile;
  /// The kinds of folder where this is a fault.
  unsigned folders = kEveryFolder;
};

// ---- The key file (no sequence file may appear) ----

void KeyMissing(Scene&) {}

void KeyIsDirectory(Scene&) { ASSERT_EQ(::mkdir("KEY.TXT", 0755), 0); }

void KeyHeldForWriting(Scene& scene) {
  WriteText("KEY.TXT", SampleKeyText());
  Hold(scene, "KEY.TXT", ChildHolder::Mode::kWrite);
}

// Another program's write lease (a file server's): an open for reading
// must wait until the lease is given up, and the run does not wait.
void KeyLeasedByAnother(Scene& scene) {
  WriteText("KEY.TXT", SampleKeyText());
  scene.holder = std::make_unique<ChildHolder>(
      "KEY.TXT", ChildHolder::Mode::kWriteLease, ChildHolder::When::kOnOpen);
  scene.before_run = [&scene] {
    if (!scene.holder->Open()) scene.skip = "no file leases here";
  };
}

void KeyAboveCapacity(Scene&) {
  // A valid table, then NULs up to one byte past the capacity: the size
  // counts before the NUL cut, so the file is refused.
  WriteText("KEY.TXT", SampleKeyText());
  ASSERT_EQ(::truncate("KEY.TXT", static_cast<off_t>(kMemoCapacity + 1)), 0);
}

// A FIFO whose writer never writes: a read would wait for ever.
void KeyIsAFifoWithAnIdleWriter(Scene& scene) {
  ASSERT_EQ(::mkfifo("KEY.TXT", 0644), 0);
  Hold(scene, "KEY.TXT", ChildHolder::Mode::kReadWrite);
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

// ---- A sequence file (the files before it complete, it as the failure
// left it) ----

// The sample key, and files 0 to 2 left from an earlier run: one longer
// than its new content, one shorter, one of the same length, so that the
// files before the failure show they were replaced whole.
void OldFilesBeforeTheFault() {
  WriteText(Name(0), std::string(5000, 'o'));
  WriteText(Name(1), "1\r\n");
  std::string same_length = ExpectedSequenceFile(2, SampleEntry);
  std::reverse(same_length.begin(), same_length.end());
  WriteText(Name(2), same_length);
}

void WithSampleKey(Scene&) {
  WriteText("KEY.TXT", SampleKeyText());
  OldFilesBeforeTheFault();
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

// Another program's read lease: an open for writing must wait until it is
// given up.
void OutputLeasedByAnother(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  scene.holder = std::make_unique<ChildHolder>(Name(kFaultFile),
                                               ChildHolder::Mode::kReadLease);
  if (!scene.holder->holding()) scene.skip = "no file leases here";
}

// ---- Special files under an output's name: none is opened for writing,
// so no device is written and no reader gets a byte ----

// A FIFO that another process reads (and, holding it for both, could
// write): whatever reached it would wait in the pipe for it.
void OutputIsAFifoWithAReader(Scene& scene) {
  WithSampleKey(scene);
  ASSERT_EQ(::mkfifo(Name(kFaultFile).c_str(), 0644), 0);
  Hold(scene, Name(kFaultFile), ChildHolder::Mode::kReadWrite);
}

// Without a reader, even an open for writing that does not wait fails.
void OutputIsAFifoWithoutAReader(Scene& scene) {
  WithSampleKey(scene);
  ASSERT_EQ(::mkfifo(Name(kFaultFile).c_str(), 0644), 0);
}

// A device node of the /dev/null kind, as `tar xf` run as root recreates.
void OutputIsACharacterDevice(Scene& scene) {
  WithSampleKey(scene);
  if (::mknod(Name(kFaultFile).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    scene.skip = "no right to make a device node here";
  }
}

// A block device node of a loop device that holds a disk image elsewhere:
// the image must keep its bytes.
void OutputIsABlockDevice(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Elsewhere("disk.img"), std::string(64 * 1024, 'd'));
  const int minor = scene.AttachLoopDevice(Elsewhere("disk.img"));
  if (minor < 0) {
    scene.skip = "no loop device to be had here";
    return;
  }
  if (::mknod(Name(kFaultFile).c_str(), S_IFBLK | 0600,
              makedev(7, static_cast<unsigned>(minor))) != 0) {
    scene.skip = "no right to make a device node here";
  }
  scene.note = "/dev/loop" + std::to_string(minor) + " over a disk image";
}

void OutputIsASocket(Scene& scene) {
  WithSampleKey(scene);
  ASSERT_TRUE(testing::SocketAt(Name(kFaultFile)).bound());
}

// A file from elsewhere bind-mounted over the name: written, it would be
// the file elsewhere that changed.
void OutputIsAFileMountedOverIt(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Elsewhere("mounted"), kOldContent);
  WriteText(Name(kFaultFile), kOldContent);
  if (!scene.mounts.BindOver(Elsewhere("mounted"), Name(kFaultFile))) {
    scene.skip = "no right to mount here";
  }
}

// ---- Names planted by someone else in a folder others may write to ----

void PlantLink(const std::string& target, int n = kFaultFile) {
  ASSERT_EQ(::symlink(target.c_str(), Name(n).c_str()), 0);
}

void OutputLinksToAFileElsewhere(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Elsewhere("secret"), kOldContent);
  PlantLink(Elsewhere("secret"));
}

// A link to a name that does not exist: following it would create a file
// wherever it points.
void OutputLinkDangles(Scene& scene) {
  WithSampleKey(scene);
  PlantLink(Elsewhere("new"));
}

// A block device node of a loop device nobody has attached, so that even a
// followed link could harm no disk; the cause shows it was not followed.
void OutputLinksToABlockDevice(Scene& scene) {
  WithSampleKey(scene);
  const std::string device = Elsewhere("disk");
  if (::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0) {
    scene.skip = "no right to make a device node here";
    return;
  }
  PlantLink(device);
}

void OutputLinksToACharacterDevice(Scene& scene) {
  WithSampleKey(scene);
  PlantLink("/dev/null");
}

void OutputIsAnotherNameOfAFileElsewhere(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Elsewhere("secret"), kOldContent);
  ASSERT_EQ(::link(Elsewhere("secret").c_str(), Name(kFaultFile).c_str()), 0);
}

// A file of another user, planted with mode 666 in a sticky folder that
// others may write to: written, it would stay that user's to read and
// change. The files of the running user before it are written.
void OutputOfAnotherUserInASharedFolder(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user nobody";
  ASSERT_EQ(::chown(Name(kFaultFile).c_str(), nobody->pw_uid, nobody->pw_gid),
            0);
  ASSERT_EQ(::chmod(Name(kFaultFile).c_str(), 0666), 0);
}

// The folder belongs to nobody, like a user's own folder opened to all:
// nobody's files in it (files 0 to 2) are written, a third user's is not.
void OutputOfAThirdUserInASharedFolderOfAnother(Scene& scene) {
  WithSampleKey(scene);
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user nobody";
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(::chown(Name(n).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  WriteText(Name(kFaultFile), kOldContent);
  constexpr uid_t kThirdUser = 4242;
  ASSERT_EQ(::chown(Name(kFaultFile).c_str(), kThirdUser, kThirdUser), 0);
  ASSERT_EQ(::chown(".", nobody->pw_uid, nobody->pw_gid), 0);
}

// ---- The key file under an output's name (the run ends at file 300) ----

constexpr int kKeyName = 300;

void OutputLinksToTheKey(Scene& scene) {
  WithSampleKey(scene);
  PlantLink("KEY.TXT", kKeyName);
}

void OutputIsAnotherNameOfTheKey(Scene& scene) {
  WithSampleKey(scene);
  ASSERT_EQ(::link("KEY.TXT", Name(kKeyName).c_str()), 0);
}

// KEY.TXT a link to 300.TXT, a regular file of one name: the key is read
// through the link, and 300.TXT must not be written.
void KeyLinksToAnOutput(Scene&) {
  WriteText(Name(kKeyName), SampleKeyText());
  ASSERT_EQ(::symlink(Name(kKeyName).c_str(), "KEY.TXT"), 0);
  OldFilesBeforeTheFault();
}

// KEY.TXT a link to 300.TXT through a second mount of the run's folder,
// where the file has other device numbers: 300.TXT is still the key.
void KeyLinksToAnOutputThroughAnotherMount(Scene& scene) {
  KeyLinksToAnOutput(scene);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(::unlink("KEY.TXT"), 0);
  const std::string view = "../view", empty = "../view-layer";
  ASSERT_EQ(::mkdir(view.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
  if (!scene.mounts.MountView(".", empty, view)) {
    scene.skip = "no right to mount an overlay here";
    return;
  }
  ASSERT_EQ(::symlink((view + "/" + Name(kKeyName)).c_str(), "KEY.TXT"), 0);
  struct stat here {
  }, there{};
  ASSERT_EQ(::stat(Name(kKeyName).c_str(), &here), 0);
  ASSERT_EQ(::stat("KEY.TXT", &there), 0);
  ASSERT_NE(here.st_dev, there.st_dev) << "the view shows the same device";
}

// ---- Writes that fail ----

void DiskFull(Scene& scene) {
  // A tmpfs holds each small file in one page: room for KEY.TXT and files 0
  // to 4, none for file 5.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (!scene.MountSmallDisk((kFaultFile + 1) * page)) {
    scene.skip = "no right to mount a tmpfs here";
    return;
  }
  scene.note = "a tmpfs of " + std::to_string(kFaultFile + 1) + " pages";
  WithSampleKey(scene);
}

// /dev/full bound over the file: a device, and a mount point besides.
void OutputIsBoundToAFullDevice(Scene& scene) {
  WithSampleKey(scene);
  WriteText(Name(kFaultFile), kOldContent);
  if (!scene.mounts.BindOver("/dev/full", Name(kFaultFile))) {
    scene.skip = "no right to mount here";
  }
}

// A device that reports an I/O error after taking part of the text: the
// disk cannot fail so on demand, so the file system is wrapped.
void DeviceFailsPartWay(Scene& scene) {
  WithSampleKey(scene);
  scene.file_system.failing_write = Name(kFaultFile);
  scene.file_system.reached_bytes = 100;
}

// How much of a file a write may take once the limit below is set.
constexpr std::size_t kSizeLimit = 1000;

// Sets a file size limit when the run begins file 5: its write is cut
// short after kSizeLimit bytes.
void LimitAtFaultFile(Scene& scene) {
  scene.on_file_begun = [&scene](std::int32_t n) {
    if (n == kFaultFile) scene.LimitFileSize(kSizeLimit);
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

// A limit of zero: the write takes nothing at all.
void FileSizeLimitZero(Scene& scene) {
  WithSampleKey(scene);
  scene.on_file_begun = [&scene](std::int32_t n) {
    if (n == kFaultFile) scene.LimitFileSize(0);
  };
}

const std::string kCannotCreate = "Cannot create file " + Name(kFaultFile);
const std::string kCannotCreateKeyName = "Cannot create file " + Name(kKeyName);

const FaultCase kCases[] = {
    {"KeyMissing", KeyMissing, "Cannot open file KEY.TXT",
     "No such file or directory", Keeps::kNoFile},
    {"KeyIsDirectory", KeyIsDirectory, "Cannot open file KEY.TXT",
     "Is a directory", Keeps::kNoFile},
    {"KeyHeldForWriting", KeyHeldForWriting, "Cannot open file KEY.TXT",
     kHeldOpenCause, Keeps::kNoFile},
    {"KeyLeasedByAnother", KeyLeasedByAnother, "Cannot open file KEY.TXT",
     kHeldOpenCause, Keeps::kNoFile},
    {"KeyAboveCapacity", KeyAboveCapacity, "Text exceeds memo capacity", "",
     Keeps::kNoFile},
    {"KeyIsAFifoWithAnIdleWriter", KeyIsAFifoWithAnIdleWriter,
     "Cannot open file KEY.TXT", causes::kFifo, Keeps::kNoFile},
    {"KeyEndless", KeyEndless, "Text exceeds memo capacity", "",
     Keeps::kNoFile},
    {"KeyReadFails", KeyReadFails, "Stream read error", "Input/output error",
     Keeps::kNoFile},
    {"KeyLineInvalid", KeyLineInvalid, "' 4 2' is not a valid integer value",
     "", Keeps::kNoFile},
    {"KeyLineMissing", KeyLineMissing, "'' is not a valid integer value", "",
     Keeps::kNoFile},
    {"OutputIsDirectory", OutputIsDirectory, kCannotCreate, "Is a directory",
     Keeps::kUntouched},
    {"OutputReadOnly", OutputReadOnly, kCannotCreate, causes::kReadOnly,
     Keeps::kUntouched},
    {"OutputHeldForReading", OutputHeldForReading, kCannotCreate,
     kHeldOpenCause, Keeps::kUntouched},
    {"OutputHeldForWriting", OutputHeldForWriting, kCannotCreate,
     kHeldOpenCause, Keeps::kUntouched},
    {"OutputLeasedByAnother", OutputLeasedByAnother, kCannotCreate,
     kHeldOpenCause, Keeps::kUntouched},
    {"OutputIsAFifoWithAReader", OutputIsAFifoWithAReader, kCannotCreate,
     causes::kFifo, Keeps::kUntouched},
    {"OutputIsAFifoWithoutAReader", OutputIsAFifoWithoutAReader, kCannotCreate,
     causes::kFifo, Keeps::kUntouched},
    {"OutputIsACharacterDevice", OutputIsACharacterDevice, kCannotCreate,
     causes::kDevice, Keeps::kUntouched},
    {"OutputIsABlockDevice", OutputIsABlockDevice, kCannotCreate,
     causes::kDevice, Keeps::kUntouched},
    {"OutputIsASocket", OutputIsASocket, kCannotCreate, causes::kSocket,
     Keeps::kUntouched},
    {"OutputIsAFileMountedOverIt", OutputIsAFileMountedOverIt, kCannotCreate,
     causes::kMountPoint, Keeps::kUntouched},
    {"OutputIsBoundToAFullDevice", OutputIsBoundToAFullDevice, kCannotCreate,
     causes::kDevice, Keeps::kUntouched},
    {"OutputLinksToAFileElsewhere", OutputLinksToAFileElsewhere, kCannotCreate,
     causes::kSymbolicLink, Keeps::kUntouched},
    {"OutputLinkDangles", OutputLinkDangles, kCannotCreate,
     causes::kSymbolicLink, Keeps::kUntouched},
    {"OutputLinksToABlockDevice", OutputLinksToABlockDevice, kCannotCreate,
     causes::kSymbolicLink, Keeps::kUntouched},
    {"OutputLinksToACharacterDevice", OutputLinksToACharacterDevice,
     kCannotCreate, causes::kSymbolicLink, Keeps::kUntouched},
    {"OutputIsAnotherNameOfAFileElsewhere", OutputIsAnotherNameOfAFileElsewhere,
     kCannotCreate, causes::kOtherNames, Keeps::kUntouched},
    {"OutputOfAnotherUserInASharedFolder", OutputOfAnotherUserInASharedFolder,
     kCannotCreate, causes::kSharedFolder, Keeps::kUntouched, kAnyLength,
     kFaultFile, kStickyFolder},
    {"OutputOfAThirdUserInASharedFolderOfAnother",
     OutputOfAThirdUserInASharedFolderOfAnother, kCannotCreate,
     causes::kSharedFolder, Keeps::kUntouched, kAnyLength, kFaultFile,
     kStickyFolder},
    {"OutputLinksToTheKey", OutputLinksToTheKey, kCannotCreateKeyName,
     causes::kSymbolicLink, Keeps::kUntouched, kAnyLength, kKeyName},
    {"OutputIsAnotherNameOfTheKey", OutputIsAnotherNameOfTheKey,
     kCannotCreateKeyName, causes::kKeyFile, Keeps::kUntouched, kAnyLength,
     kKeyName},
    {"KeyLinksToAnOutput", KeyLinksToAnOutput, kCannotCreateKeyName,
     causes::kKeyFile, Keeps::kUntouched, kAnyLength, kKeyName},
    {"KeyLinksToAnOutputThroughAnotherMount",
     KeyLinksToAnOutputThroughAnotherMount, kCannotCreateKeyName,
     causes::kKeyFile, Keeps::kUntouched, kAnyLength, kKeyName},
    {"DiskFull", DiskFull, "Stream write error", "No space left on device",
     Keeps::kPrefix},
    {"DeviceFailsPartWay", DeviceFailsPartWay, "Stream write error",
     "Input/output error", Keeps::kPrefix, 100},
    {"FileSizeLimitMidFile", FileSizeLimitMidFile, "Stream write error",
     "File too large", Keeps::kPrefix, kSizeLimit},
    {"FileSizeLimitOverShorterFile", FileSizeLimitOverShorterFile,
     "Stream write error", "File too large", Keeps::kPrefix, kSizeLimit},
    {"FileSizeLimitOverLongerFile", FileSizeLimitOverLongerFile,
     "Stream write error", "File too large", Keeps::kPrefix, kSizeLimit},
    {"FileSizeLimitZero", FileSizeLimitZero, "Stream write error",
     "File too large", Keeps::kPrefix, 0},
};

/// A name as it stands, without following it: its kind, where it links to,
/// and its bytes if it is a regular file, or for a FIFO the bytes waiting
/// in it for its reader.
struct Look {
  bool exists = false;
  mode_t kind = 0;
  std::string link_target;
  std::string content;
  bool operator==(const Look& other) const {
    return exists == other.exists && kind == other.kind &&
           link_target == other.link_target && content == other.content;
  }
};

Look LookAt(const std::string& name) {
  Look look;
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return look;
  look.exists = true;
  look.kind = st.st_mode & S_IFMT;
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    ssize_t n = ::readlink(name.c_str(), target, sizeof target);
    if (n > 0) look.link_target.assign(target, static_cast<std::size_t>(n));
  } else if (S_ISREG(st.st_mode)) {
    look.content = ReadText(name);
  } else if (S_ISFIFO(st.st_mode)) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char buffer[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
      look.content.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
  }
  return look;
}

/// The names a run must not change: KEY.TXT, the failing file (for a create
/// failure) and every name in the folder that planted links lead to.
std::map<std::string, Look> LookAtTheUntouchable(const std::string& failed,
                                                 const std::string& elsewhere) {
  std::map<std::string, Look> looks;
  looks["KEY.TXT"] = LookAt("KEY.TXT");
  if (!failed.empty()) looks[failed] = LookAt(failed);
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(elsewhere, ignored)) {
    looks[entry.path().string()] = LookAt(entry.path().string());
  }
  return looks;
}

// Names the case in gtest's output instead of dumping its bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(const FolderKind& folder, std::ostream* out) {
  *out << folder.name;
}

// Makes the folder `name` with `mode`, whatever the umask.
void MakeFolder(const std::string& name, mode_t mode) {
  ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(name.c_str(), mode), 0);
}

class FaultMatrixTest
    : public ::testing::TestWithParam<std::tuple<FaultCase, FolderKind>> {};

TEST_P(FaultMatrixTest, FailsWithItsMessageAndLosesNothing) {
  const auto& [fault, folder] = GetParam();
  ScratchDir scratch;
  // The run works in a folder of its own; planted links lead beside it.
  const std::string elsewhere = scratch.path() + "/" + kElsewhere;
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  MakeFolder("run", folder.mode);
  ASSERT_EQ(::chdir("run"), 0);
  Scene scene(scratch, folder.mode);
  fault.arrange(scene);
  if (::testing::Test::HasFatalFailure()) return;
  if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;
  if (!scene.note.empty()) {
    ::testing::Test::RecordProperty("fault", scene.note);
    std::cout << "[ fault    ] " << scene.note << "\n";
  }
  const bool key_fails = fault.keeps == Keeps::kNoFile;
  const int failing = key_fails ? 0 : fault.at;
  const std::string failed = Name(failing);
  const auto untouchable = LookAtTheUntouchable(
      fault.keeps == Keeps::kUntouched ? failed : "", elsewhere);
  if (scene.before_run) scene.before_run();
  if (::testing::Test::HasFatalFailure()) return;
  if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;

  bool StopRequested = false;
  MatrixHost host(scene.file_system, StopRequested, failing + kFilesBeyond);
  host.on_file_begun = scene.on_file_begun;
  KeyTableEntries KeyTable{};
  std::string message = "(the run ended without an error)";
  std::string cause;
  try {
    GenerationRun(host, KeyTable, StopRequested);
  } catch (const Error& e) {
    message = e.what();
    cause = e.cause();
  }
  const std::string whole = ExpectedSequenceFile(failing, SampleEntry);
  std::string expected_cause = fault.cause;
  if (auto at = expected_cause.find(kWholeSize); at != std::string::npos) {
    expected_cause.replace(at, std::string(kWholeSize).size(),
                           std::to_string(whole.size()));
  }
  EXPECT_EQ(message, fault.message);
  EXPECT_EQ(cause, expected_cause);

  if (key_fails) {
    EXPECT_TRUE(host.files_begun.empty())
        << "file " << host.files_begun[0] << " was begun";
  } else {
    ASSERT_FALSE(host.files_begun.empty());
    EXPECT_EQ(host.files_begun.back(), failing);
  }
  testing::ExpectSequenceFilesUpTo(failing - 1, SampleEntry);
  for (int n = failing + 1; n <= failing + kFilesBeyond; ++n) {
    EXPECT_FALSE(Exists(Name(n)))
        << Name(n) << " was written after the failure";
  }

  // Read before `scene` ends: a mount may cover the failing file.
  const auto after = LookAtTheUntouchable(
      fault.keeps == Keeps::kUntouched ? failed : "", elsewhere);
  for (const auto& [name, look] : untouchable) {
    auto it = after.find(name);
    EXPECT_TRUE(it != after.end() && it->second == look)
        << name << " was changed";
  }
  for (const auto& [name, look] : after) {
    EXPECT_TRUE(untouchable.count(name)) << name << " was created";
  }
  switch (fault.keeps) {
    case Keeps::kNoFile:
      EXPECT_FALSE(Exists(failed));
      break;
    case Keeps::kUntouched:
      break;  // checked with the other names above
    case Keeps::kPrefix: {
      std::string partial = ReadText(failed);
      EXPECT_LT(partial.size(), whole.size());
      if (fault.reached != kAnyLength) {
        EXPECT_EQ(partial.size(), fault.reached);
      }
      EXPECT_EQ(partial, whole.substr(0, partial.size()));
      break;
    }
  }
}

// Each case in each kind of folder where it is a fault.
std::vector<std::tuple<FaultCase, FolderKind>> CasesInFolders() {
  std::vector<std::tuple<FaultCase, FolderKind>> cases;
  for (const FaultCase& fault : kCases) {
    for (const FolderKind& folder : kFolderKinds) {
      if (fault.folders & folder.kind) cases.emplace_back(fault, folder);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCause, FaultMatrixTest,
                         ::testing::ValuesIn(CasesInFolders()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  "_" + std::get<1>(info.param).name;
                         });

// Other processes play every trick on a name of a folder they may write
// to, as fast as they can, while many short runs write there: they link a
// file from elsewhere in as 0.TXT and take it out again, and flip 0.TXT
// between a plain file, a symbolic link to that file or to nothing, and no
// name at all. A run may be refused (that is a racer's win), but the file
// elsewhere never changes, and no file appears where a link points. The
// folder is one that others may write to, as it must be for anyone to race
// there: by its mode, or by an access control list entry for another user
// (its mask then shows as the group's bits); a run that took it for the
// user's own would lose at once.
struct SharedFolder {
  const char* name;
  mode_t mode;
  bool acl_for_nobody;
};

void PrintTo(const SharedFolder& folder, std::ostream* out) {
  *out << folder.name;
}

const SharedFolder kSharedFolders[] = {
    {"Sticky1777", 01777, false},
    {"GroupWritable2775", 02775, false},
    {"AclGrantsAnotherUser", 0755, true},
};

// Gives the user nobody read, write and search rights on `folder` through
// an access control list (the kernel's xattr form of it). False where the
// file system has none.
bool GrantNobody(const std::string& folder) {
  const struct passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  struct {
    std::uint32_t version = 2;
    Entry entries[5];
  } acl;
  constexpr std::uint32_t kNoId = std::uint32_t(-1);
  acl.entries[0] = {0x01, 7, kNoId};           // owner
  acl.entries[1] = {0x02, 7, nobody->pw_uid};  // nobody
  acl.entries[2] = {0x04, 5, kNoId};           // owning group
  acl.entries[3] = {0x10, 7, kNoId};           // mask
  acl.entries[4] = {0x20, 5, kNoId};           // others
  return ::setxattr(folder.c_str(), "system.posix_acl_access", &acl, sizeof acl,
                    0) == 0;
}

class FaultMatrixRaceTest : public ::testing::TestWithParam<SharedFolder> {};

TEST_P(FaultMatrixRaceTest, ARacerNeverGetsAFileElsewhereWritten) {
  ScratchDir scratch;
  const std::string secret = scratch.path() + "/secret";
  const std::string nothing = scratch.path() + "/nothing";
  WriteText(secret, kOldContent);
  MakeFolder("run", GetParam().mode);
  if (GetParam().acl_for_nobody && !GrantNobody("run")) {
    GTEST_SKIP() << "no access control lists here";
  }
  ASSERT_EQ(::chdir("run"), 0);
  WriteText("KEY.TXT", SampleKeyText());
  // Each run writes 0.TXT alone, the name the racer works on.
  constexpr int kLastFile = 0;
  constexpr int kRuns = 3000;

  const pid_t test = ::getpid();
  const std::string name = Name(0);
  // Each racer plays its tricks on the name for as long as the test runs.
  const std::vector<std::function<void(unsigned)>> tricks = {
      // Every kind of file stands under the name in turn, with a gap or
      // none: each trick but one replaces it at once (rename).
      [&](unsigned round) {
        (void)!::link(secret.c_str(), "linked");
        (void)!::rename("linked", name.c_str());
        int fd = ::open("plain", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
        (void)!::rename("plain", name.c_str());
        (void)!::symlink(round % 2 ? secret.c_str() : nothing.c_str(), "flip");
        (void)!::rename("flip", name.c_str());
        (void)!::unlink(name.c_str());
        (void)!::link(secret.c_str(), name.c_str());
        (void)!::unlink(name.c_str());
        fd = ::open("plain", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
        (void)!::rename("plain", name.c_str());
      },
      // The file from elsewhere comes and goes under the name as fast as
      // it can: while a name is being removed, its file already counts one
      // link less, and the name still leads to it.
      [&](unsigned) {
        (void)!::link(secret.c_str(), name.c_str());
        (void)!::unlink(name.c_str());
      },
  };
  std::vector<pid_t> racers;
  // The racers end with the test, however the test ends.
  std::unique_ptr<std::vector<pid_t>, void (*)(std::vector<pid_t>*)>
      stop_racers(&racers, [](std::vector<pid_t>* pids) {
        for (const pid_t pid : *pids) ::kill(pid, SIGKILL);
        for (const pid_t pid : *pids) ::waitpid(pid, nullptr, 0);
        pids->clear();
      });
  for (const auto& trick : tricks) {
    const pid_t racer = ::fork();
    if (racer == 0) {
      // A racer never stops by itself: it dies with the test, also when
      // the test is killed (the check catches a test that ended before the
      // call).
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != test) ::_exit(1);
      for (unsigned round = 0;; ++round) trick(round);
    }
    ASSERT_GT(racer, 0);
    racers.push_back(racer);
  }

  int failures = 0;
  std::map<std::string, int> causes;
  for (int run = 0; run < kRuns; ++run) {
    bool StopRequested = false;
    MatrixHost host(RealFileSystem(), StopRequested, kLastFile);
    KeyTableEntries KeyTable{};
    try {
      GenerationRun(host, KeyTable, StopRequested);
    } catch (const Error& e) {
      ++failures;
      ++causes[e.cause()];
    }
    ASSERT_EQ(ReadText(secret), kOldContent) << "run " << run << " wrote it";
    ASSERT_FALSE(Exists(nothing)) << "run " << run << " followed a link";
  }
  stop_racers.reset();
  std::cout << "[ race     ] " << failures << " of " << kRuns
            << " runs refused a name:";
  for (const auto& [cause, count] : causes)
    std::cout << " " << count << " " << cause << ";";
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(InSharedFolders, FaultMatrixRaceTest,
                         ::testing::ValuesIn(kSharedFolders),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Without /proc the file checked is opened again by its name. A racer
// swaps that name, as fast as it can, with another name of a file
// elsewhere (renameat2 with RENAME_EXCHANGE, both ways), so that the name
// leads to the checked file whenever the run looks at the name, and now and
// then to the file elsewhere as the run opens it. The descriptor itself
// must be the file checked: the file elsewhere never changes. The runs go on
// in a child with a mount namespace of its own, where /proc is unmounted.
TEST(FaultMatrixRaceWithoutProcTest, ASwapAndBackNeverGetsAFileWritten) {
  ScratchDir scratch;
  const std::string secret = scratch.path() + "/secret";
  WriteText(secret, kOldContent);
  MakeFolder("run", 01777);
  ASSERT_EQ(::chdir("run"), 0);
  WriteText("KEY.TXT", SampleKeyText());
  const std::string name = Name(0);
  WriteText(name, kOldContent);
  ASSERT_EQ(::link(secret.c_str(), "swap"), 0);
  constexpr int kRuns = 3000;

  // Exit status of the child: 0 every run kept the file, 1 a run wrote it,
  // 2 /proc could not be taken away (skip).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0 ||
        ::access("/proc/self", F_OK) == 0) {
      ::_exit(2);
    }
    const pid_t runs = ::getpid();
    const pid_t racer = ::fork();
    if (racer == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != runs) ::_exit(1);
      for (;;) {
        (void)!::renameat2(AT_FDCWD, "swap", AT_FDCWD, name.c_str(),
                           RENAME_EXCHANGE);
      }
    }
    int status = 0;
    for (int run = 0; run < kRuns && status == 0; ++run) {
      bool StopRequested = false;
      MatrixHost host(RealFileSystem(), StopRequested, 0);
      KeyTableEntries KeyTable{};
      try {
        GenerationRun(host, KeyTable, StopRequested);
      } catch (const Error&) {
      }
      if (ReadText(secret) != kOldContent) {
        std::cout << "[ race     ] run " << run
                  << " wrote the file elsewhere\n";
        status = 1;
      }
    }
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
    std::cout.flush();
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal";
  if (WEXITSTATUS(status) == 2)
    GTEST_SKIP() << "no right to unmount /proc here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a run wrote the file elsewhere";
  EXPECT_EQ(ReadText(secret), kOldContent);
}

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

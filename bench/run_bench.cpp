// A full keyseq-cli run against bare loops that write the same bytes, side
// by side, on tmpfs and on the working disk: into a fresh folder against a
// loop of open (creating, emptying), one write and close per file; and over
// the files already there, of the same length and longer (left by a key of
// wider numbers), against an in-place loop of open (not emptying), one
// write, ftruncate to the length and close, the least a rerun can do. The
// reruns go on in a folder of the user's own (mode 755), where keyseq-cli
// opens each file directly and checks the descriptor, and in a shared one
// (mode 1777), where it takes every race check.
// Prints the median times, their ratios and keyseq-cli's peak RSS; then the
// run's own work, measured in memory: time per line and heap allocations.
//
//   keyseq_bench [--repeat N] [--disk DIR] [--tmpfs DIR]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median.h"
#include "generator/generation_run.h"
#include "generator/sequence_file.h"
#include "platform/file_system.h"
#include "tests/support/key_texts.h"

using keyseq::bench::Median;

extern char** environ;

// Every heap allocation of this process, counted.
static std::size_t g_allocations = 0;
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double seconds;
  long peak_rss_kib;
};

// The 32768 files for the key table 0 to 255, by the tests' rule of the
// expected files.
std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> files(keyseq::kSequenceFileCount);
  for (int n = 0; n < keyseq::kSequenceFileCount; ++n) {
    files[n] = keyseq::testing::ExpectedSequenceFile(n);
  }
  return files;
}

std::string KeyText() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + "\r\n";
  return text;
}

void WriteKey(const std::string& dir) {
  std::string text = KeyText();
  int fd =
      ::open((dir + "/KEY.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) !=
                    static_cast<ssize_t>(text.size())) {
    std::perror("KEY.TXT");
    std::exit(1);
  }
  ::close(fd);
}

// The files of a key whose numbers are all nine digits wide: what an
// earlier run with a wider key leaves, longer than ExpectedFiles().
std::vector<std::string> WiderFiles() {
  std::vector<std::string> files(keyseq::kSequenceFileCount);
  for (int n = 0; n < keyseq::kSequenceFileCount; ++n) {
    for (int k = 0; k < 256; ++k)
      files[n] += std::to_string(100000000 + k) + "\r\n";
  }
  return files;
}

// Writes `files` into `dir`: with `in_place`, as a rerun at least must
// (open without emptying, one write, cut to the length); otherwise as the
// plain loop does (open creating and emptying, one write).
Sample BareLoop(const std::string& dir, const std::vector<std::string>& files,
                bool in_place = false) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (in_place ? 0 : O_TRUNC);
  auto start = Clock::now();
  for (int n = 0; n < keyseq::kSequenceFileCount; ++n) {
    std::string name = dir + "/" + std::to_string(n) + ".TXT";
    int fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0 ||
        ::write(fd, files[n].data(), files[n].size()) !=
            static_cast<ssize_t>(files[n].size()) ||
        (in_place &&
         ::ftruncate(fd, static_cast<off_t>(files[n].size())) != 0)) {
      std::perror(name.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), 0};
}

// keyseq-cli is started by a small launcher process forked before the
// bench allocates anything: the kernel's peak-RSS figure of a process that
// execs carries the peak of the memory it replaced, so spawning from the
// bench itself would report the bench's 30 MB of expected files.
class Launcher {
 public:
  Launcher() {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      Serve(to_child[0], from_child[1]);
      ::_exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    request_ = to_child[1];
    reply_ = from_child[0];
  }
  ~Launcher() {
    ::close(request_);
    ::waitpid(pid_, nullptr, 0);
  }

  Sample Run(const std::string& dir) {
    char path[4096] = {};
    std::snprintf(path, sizeof path, "%s", dir.c_str());
    Sample sample{};
    if (::write(request_, path, sizeof path) != sizeof path ||
        ::read(reply_, &sample, sizeof sample) != sizeof sample) {
      std::exit(1);
    }
    if (sample.seconds < 0) {
      std::fprintf(stderr, "keyseq-cli failed in %s\n", dir.c_str());
      std::exit(1);
    }
    return sample;
  }

 private:
  static void Serve(int requests, int replies) {
    char path[4096];
    while (::read(requests, path, sizeof path) == sizeof path) {
      std::string program = KEYSEQ_CLI_PATH;
      char flag[] = "-C";
      char* argv[] = {program.data(), flag, path, nullptr};
      auto start = Clock::now();
      pid_t pid;
      Sample sample{-1, 0};
      if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) ==
          0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        double seconds =
            std::chrono::duration<double>(Clock::now() - start).count();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          sample = {seconds, usage.ru_maxrss};
        }
      }
      if (::write(replies, &sample, sizeof sample) != sizeof sample) return;
    }
  }

  pid_t pid_;
  int request_, reply_;
};

bool SameFiles(const std::string& a, const std::string& b) {
  for (int n = 0; n < keyseq::kSequenceFileCount; n += 97) {
    std::string name = "/" + std::to_string(n) + ".TXT";
    std::string command = "cmp -s '" + a + name + "' '" + b + name + "'";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

struct Figures {
  // Fresh folder: the plain loop and keyseq-cli.
  std::vector<double> bare_fresh, cli_fresh;
  // Over files of the same length: the plain loop, the in-place floor and
  // keyseq-cli.
  std::vector<double> bare_rerun, floor_rerun, cli_rerun;
  // Over longer files: the in-place floor and keyseq-cli.
  std::vector<double> floor_longer, cli_longer;
  // keyseq-cli in a shared folder, over files of the same length and longer.
  std::vector<double> shared_rerun, shared_longer;
  long peak_rss_kib = 0;
};

// One round: fresh folders for both, then both again over their own files,
// then over longer files. Within each pair the order of loop and
// keyseq-cli alternates between rounds, so that a drift of the machine
// falls on both alike.
void Round(Launcher& launcher, const std::string& root, int round,
           const std::vector<std::string>& files,
           const std::vector<std::string>& wider, Figures& figures) {
  std::string bare = root + "/bare-" + std::to_string(round);
  std::string cli = root + "/cli-" + std::to_string(round);
  std::string shared = root + "/shared-" + std::to_string(round);
  std::filesystem::create_directories(bare);
  std::filesystem::create_directories(cli);
  std::filesystem::create_directories(shared);
  ::chmod(cli.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  WriteKey(cli);
  WriteKey(shared);
  // Each measurement starts with the disk clean, so none pays for the
  // write-back of the one before it.
  auto loop = [&](const std::vector<std::string>& what, bool in_place) {
    ::sync();
    return BareLoop(bare, what, in_place).seconds;
  };
  auto keyseq_cli = [&](const std::string& dir = {}) {
    ::sync();
    Sample c = launcher.Run(dir.empty() ? cli : dir);
    figures.peak_rss_kib = std::max(figures.peak_rss_kib, c.peak_rss_kib);
    return c.seconds;
  };
  auto pair = [&](std::vector<double>& loop_times, bool in_place,
                  std::vector<double>& cli_times) {
    if (round % 2 == 0) {
      loop_times.push_back(loop(files, in_place));
      cli_times.push_back(keyseq_cli());
    } else {
      cli_times.push_back(keyseq_cli());
      loop_times.push_back(loop(files, in_place));
    }
  };
  pair(figures.bare_fresh, false, figures.cli_fresh);
  figures.bare_rerun.push_back(loop(files, false));
  pair(figures.floor_rerun, true, figures.cli_rerun);
  keyseq_cli(shared);  // its fresh run, not measured
  figures.shared_rerun.push_back(keyseq_cli(shared));
  if (!SameFiles(bare, cli) || !SameFiles(bare, shared)) {
    std::fprintf(stderr,
                 "keyseq-cli and the bare loop wrote different bytes\n");
    std::exit(1);
  }
  // Longer files left by a wider key, in every folder alike.
  BareLoop(bare, wider);
  BareLoop(cli, wider);
  BareLoop(shared, wider);
  pair(figures.floor_longer, true, figures.cli_longer);
  figures.shared_longer.push_back(keyseq_cli(shared));
  if (!SameFiles(bare, cli) || !SameFiles(bare, shared)) {
    std::fprintf(stderr, "over longer files, keyseq-cli wrote other bytes\n");
    std::exit(1);
  }
  std::filesystem::remove_all(bare);
  std::filesystem::remove_all(cli);
  std::filesystem::remove_all(shared);
}

// The name of the file system that holds `dir`, where it is one of those
// the targets speak of.
const char* FileSystemName(const std::string& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994:
      return "tmpfs";
    case 0xEF53:
      return "ext4";
    default:
      return "other";
  }
}

void Report(const char* where, const char* type, const std::string& root,
            const Figures& f) {
  const double bare_fresh = Median(f.bare_fresh),
               cli_fresh = Median(f.cli_fresh);
  const double bare_rerun = Median(f.bare_rerun),
               floor_rerun = Median(f.floor_rerun);
  const double cli_rerun = Median(f.cli_rerun);
  const double floor_longer = Median(f.floor_longer),
               cli_longer = Median(f.cli_longer);
  const double shared_rerun = Median(f.shared_rerun),
               shared_longer = Median(f.shared_longer);
  // The user's own folder: within 1.7 times the floor on tmpfs, 1.3 on a
  // disk, where the floor's own I/O is a larger part.
  const char* own_target = std::strcmp(type, "tmpfs") == 0 ? "1.7" : "1.3";
  std::printf("%s (%s, %s), median of %zu rounds, 32768 files each:\n", where,
              root.c_str(), type, f.bare_fresh.size());
  std::printf(
      "  fresh folder:   bare loop %7.3f s   keyseq-cli %7.3f s   ratio %.3f "
      "(target <= 1.2)\n",
      bare_fresh, cli_fresh, cli_fresh / bare_fresh);
  std::printf(
      "  existing files: bare loop %7.3f s   in-place floor %7.3f s\n"
      "    own folder:   keyseq-cli %7.3f s   ratio to the bare loop %.3f, "
      "to the floor %.3f (target <= %s)\n"
      "    shared (1777): keyseq-cli %7.3f s  ratio to the floor %.3f\n",
      bare_rerun, floor_rerun, cli_rerun, cli_rerun / bare_rerun,
      cli_rerun / floor_rerun, own_target, shared_rerun,
      shared_rerun / floor_rerun);
  std::printf(
      "  longer files:   in-place floor %7.3f s\n"
      "    own folder:   keyseq-cli %7.3f s   ratio %.3f (target <= %s)\n"
      "    shared (1777): keyseq-cli %7.3f s  ratio %.3f\n",
      floor_longer, cli_longer, cli_longer / floor_longer, own_target,
      shared_longer, shared_longer / floor_longer);
  std::printf("  keyseq-cli peak RSS: %.2f MiB (target <= 8 MiB)\n",
              f.peak_rss_kib / 1024.0);
}

// A disk that keeps nothing: the run's own work without the I/O.
class DiscardingFileSystem final : public keyseq::FileSystem {
 public:
  void ReadFile(const std::string&, std::size_t,
                std::string& content) override {
    content = KeyText();
  }
  void WriteFile(const std::string&, std::string_view content) override {
    bytes += content.size();
  }
  std::size_t bytes = 0;
};

class QuietHost final : public keyseq::RunHost {
 public:
  explicit QuietHost(keyseq::FileSystem& disk) : lines_(disk) {}
  keyseq::LineBuffer& Lines() override { return lines_; }
  void BeginFile(std::int32_t, std::int32_t) override {}
  void ProcessMessages() override {}

 private:
  keyseq::LineBuffer lines_;
};

void ReportRunWork(int repeat) {
  DiscardingFileSystem disk;
  QuietHost host(disk);
  keyseq::KeyTableEntries table{};
  bool stop = false;
  keyseq::GenerationRun(host, table, stop);  // warm: the buffer has grown
  std::vector<double> seconds;
  std::size_t allocations = 0;
  for (int i = 0; i < repeat; ++i) {
    std::size_t before = g_allocations;
    auto start = Clock::now();
    keyseq::GenerationRun(host, table, stop);
    seconds.push_back(
        std::chrono::duration<double>(Clock::now() - start).count());
    allocations = g_allocations - before;
  }
  double per_run = Median(seconds);
  std::printf("run's own work, in memory (no I/O), median of %d runs:\n",
              repeat);
  std::printf(
      "  %.1f ms a run, %.2f ns a line; %zu heap allocations a run "
      "(%.2f a file, none a line)\n",
      per_run * 1e3, per_run * 1e9 / (32768.0 * 256), allocations,
      allocations / 32768.0);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  std::string disk = std::filesystem::current_path().string();
  std::string tmpfs = "/dev/shm";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--repeat"))
      repeat = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--disk"))
      disk = argv[i + 1];
    else if (!std::strcmp(argv[i], "--tmpfs"))
      tmpfs = argv[i + 1];
  }
  Launcher launcher;
  const std::vector<std::string> files = ExpectedFiles();
  const std::vector<std::string> wider = WiderFiles();
  const std::pair<const char*, std::string> places[] = {{"tmpfs", tmpfs},
                                                        {"working disk", disk}};
  for (const auto& [where, base] : places) {
    std::string root = base + "/keyseq-bench-" + std::to_string(::getpid());
    Figures figures;
    for (int round = 0; round < repeat; ++round)
      Round(launcher, root, round, files, wider, figures);
    std::filesystem::remove_all(root);
    Report(where, FileSystemName(base), root, figures);
  }
  ReportRunWork(repeat);
  return 0;
}

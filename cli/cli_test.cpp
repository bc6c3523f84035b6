// keyseq-cli as a user runs it: a child process in a scratch folder, on a
// pipe, a file or a terminal; and the pieces that write its lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/descriptor_writer.h"
#include "cli/error_line.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "tests/support/child_holder.h"
#include "tests/support/key_texts.h"
#include "tests/support/private_mounts.h"
#include "tests/support/scratch_dir.h"

namespace keyseq::cli {
namespace {

using keyseq::testing::ChildHolder;
using keyseq::testing::Exists;
using keyseq::testing::ExpectedSequenceFile;
using keyseq::testing::IdentityKeyText;
using keyseq::testing::ReadText;
using keyseq::testing::WriteText;
using namespace std::chrono_literals;

// The name keyseq-cli is started under: not its own, so that a message
// naming it "keyseq-cli" shows that it does not take argv[0].
constexpr const char* kStartName = "renamed-cli";

// How a child ended: its exit status, or the signal that killed it.
struct Outcome {
  int exit_code = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// Polls `done` until it holds or `limit` has passed; returns whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

// Everything `fd` gives until its end; closes it.
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(fd);
  return text;
}

// Sends `signal_number` to process `pid`, or with `group` to its process
// group; refuses the pids that would reach other processes (0, -1, init).
void SendSignal(pid_t pid, int signal_number, bool group = false) {
  if (pid <= 1) {
    ADD_FAILURE() << "no process to signal: " << pid;
    return;
  }
  ::kill(group ? -pid : pid, signal_number);
}

// The one child of `parent` (a shell running keyseq-cli), or -1.
pid_t OnlyChildOf(pid_t parent) {
  pid_t child = -1;
  WaitUntil([&] {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" +
                     std::to_string(parent) + "/children");
    pid_t listed = 0;
    if (!(in >> listed)) return false;
    child = listed;
    return true;
  }, 10s);
  return child;
}

int CountSequenceFiles(const std::string& folder = ".") {
  int count = 0;
  while (Exists(folder + "/" + std::to_string(count) + ".TXT")) ++count;
  return count;
}

void RemoveSequenceFiles() {
  for (int n = 0; n < 32768; ++n) {
    if (::unlink((std::to_string(n) + ".TXT").c_str()) != 0 && n > 0) break;
  }
}

// Each test works in folder "work" inside a scratch folder; the logs of
// stdout and stderr stay beside it, out of the files counted, and nothing
// is written outside the scratch folder.
class CliTest : public ::testing::Test {
 protected:
  CliTest()
      : out_log_(scratch_.path() + "/out.log"), err_log_(scratch_.path() + "/err.log") {
    ::mkdir("work", 0755);
    EXPECT_EQ(::chdir("work"), 0);
    // keyseq-cli shows key lines as the locale prints them: UTF-8 here,
    // whatever the machine's own locale is.
    ::setenv("LC_ALL", "C.UTF-8", 1);
  }

  // Starts `program` with `args`, its stdout and stderr going to the logs;
  // `prepare` runs in the child just before the exec.
  pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void()>& prepare = {}) {
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      int out = ::open(out_log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::close(out);
      ::close(err);
      if (prepare) prepare();
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    return pid;
  }

  pid_t Start(const std::vector<std::string>& args = {},
              const std::function<void()>& prepare = {}) {
    std::vector<std::string> argv{kStartName};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProgram(KEYSEQ_CLI_PATH, argv, prepare);
  }

  Outcome Wait(pid_t pid) {
    Outcome outcome;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = ReadText(out_log_);
    outcome.err = ReadText(err_log_);
    return outcome;
  }

  Outcome Run(const std::vector<std::string>& args = {},
              const std::function<void()>& prepare = {}) {
    return Wait(Start(args, prepare));
  }

  keyseq::testing::ScratchDir scratch_;
  std::string out_log_;
  std::string err_log_;
};

TEST_F(CliTest, AFullRunWritesAllFilesQuietly) {
  WriteText("KEY.TXT", IdentityKeyText());
  Outcome outcome = Run();
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.err, "");  // no progress line when stderr is no terminal
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(CountSequenceFiles(), 32768);
  EXPECT_FALSE(Exists("32768.TXT"));
  for (int n : {0, 1, 15, 256, 273, 4095, 32767}) {
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n)) << n;
  }
}

TEST_F(CliTest, WorksInTheFolderItIsGiven) {
  ::mkdir("other", 0755);
  WriteText("other/KEY.TXT", std::string(256 * 3, '\n'));  // 256 empty lines: fails
  const std::vector<std::string> forms[] = {
      {"-C", "other"},         {"-Cother"},        {"--directory", "other"},
      {"--directory=other"},   {"--dir=other"},    {"--di", "other"},
      {"-q", "-C", "other"},   {"--quiet", "-Cother", "--"},
  };
  for (const auto& args : forms) {
    SCOPED_TRACE(args[0]);
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.err, "keyseq-cli: KEY.TXT:1: '' is not a valid integer value.\n");
    EXPECT_EQ(outcome.exit_code, 1);
  }
  Outcome missing = Run({"-C", "nowhere"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err,
            "keyseq-cli: Cannot change to folder nowhere: No such file or directory.\n");
}

TEST_F(CliTest, RefusesWrongUsageInGetoptsWords) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-C"}, "option requires an argument -- 'C'"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--directory="}, "the folder name is empty"},
      {{"-C", ""}, "the folder name is empty"},
      {{"-C", "a", "--directory=b"}, "only one folder may be given"},
      {{"KEY.TXT"}, "extra operand 'KEY.TXT'"},
      {{"--", "-C"}, "extra operand '-C'"},
      {{"-q", "esc\x1b[2J"}, "extra operand 'esc\\x1b[2J'"},
  };
  WriteText("KEY.TXT", IdentityKeyText());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, "keyseq-cli: " + c.problem +
                               "\nTry 'keyseq-cli --help' for more information.\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(Exists("0.TXT"));
}

TEST_F(CliTest, AnswersHelpAndVersion) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, HelpText());
  EXPECT_EQ(help.out.rfind("Usage: keyseq-cli [OPTION]...\n", 0), 0u);
  for (const char* option : {"-C, --directory=DIR", "-q, --quiet", "-h, --help", "--version",
                             "SIGINT", "SIGTERM", "SIGHUP", "130", "143", "129"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(Run({"-h"}).out, HelpText());
  Outcome version = Run({"--vers"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, VersionText());
  EXPECT_EQ(version.out.rfind("keyseq-cli ", 0), 0u);
  EXPECT_EQ(version.err, "");
  EXPECT_FALSE(Exists("0.TXT"));
}

TEST_F(CliTest, AnAnswerThatCannotBeWrittenIsAnError) {
  struct Case {
    const char* name;
    std::function<void()> stdout_fault;
    std::string cause;
  };
  const Case cases[] = {
      {"FullDevice", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }, "No space left on device"},
      {"ClosedPipe",
       [] {
         int ends[2];
         ::pipe(ends);
         ::close(ends[0]);
         ::dup2(ends[1], 1);
       },
       "Broken pipe"},
      {"Closed", [] { ::close(1); }, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(c.name) + " " + option);
      Outcome outcome = Run({option}, c.stdout_fault);
      EXPECT_EQ(outcome.signal, 0);
      EXPECT_EQ(outcome.exit_code, 1);
      EXPECT_EQ(outcome.err, "keyseq-cli: Cannot write to standard output: " + c.cause + ".\n");
    }
  }
}

struct FailureCase {
  const char* name;
  void (*arrange)();
  std::string err;
  int complete_files;  // 0.TXT to this - 1 must be complete, nothing after
  const char* held_open = nullptr;  // a file another program holds open
  ChildHolder::Mode held_mode = ChildHolder::Mode::kRead;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

void WriteIdentityKey() { WriteText("KEY.TXT", IdentityKeyText()); }

class CliFailureTest : public CliTest,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, PrintsOneLineAndStops) {
  const FailureCase& c = GetParam();
  c.arrange();
  std::unique_ptr<ChildHolder> holder;
  if (c.held_open != nullptr) {
    holder = std::make_unique<ChildHolder>(c.held_open, c.held_mode);
    ASSERT_TRUE(holder->holding());
  }
  Outcome outcome = Run();
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, c.err);
  for (int n = 0; n < c.complete_files; ++n) {
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n)) << n;
  }
  EXPECT_FALSE(Exists(std::to_string(c.complete_files + 1) + ".TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingKey", [] {},
                    "keyseq-cli: Cannot open file KEY.TXT: No such file or directory.\n", 0},
        FailureCase{"KeyIsADirectory", [] { ::mkdir("KEY.TXT", 0755); },
                    "keyseq-cli: Cannot open file KEY.TXT: Is a directory.\n", 0},
        FailureCase{"KeyHeldOpenForWriting", WriteIdentityKey,
                    "keyseq-cli: Cannot open file KEY.TXT: another program has the file open.\n",
                    0, "KEY.TXT", ChildHolder::Mode::kWrite},
        FailureCase{"TrailingBlank",
                    [] {
                      std::string key = IdentityKeyText();
                      key.replace(key.find("\r\n17\r\n") + 2, 2, "42 ");
                      WriteText("KEY.TXT", key);
                    },
                    "keyseq-cli: KEY.TXT:18: '42 ' is not a valid integer value.\n", 0},
        FailureCase{"ControlBytesEscaped",
                    [] {
                      std::string key = IdentityKeyText();
                      key.replace(0, 1, "\x1b[2J\t\x7f\\t\xc3\xa9\xff");
                      WriteText("KEY.TXT", key);
                    },
                    "keyseq-cli: KEY.TXT:1: '\\x1b[2J\\t\\x7f\\\\t\xc3\xa9\\xff' is not a "
                    "valid integer value.\n",
                    0},
        FailureCase{"EndlessKey", [] { ::symlink("/dev/zero", "KEY.TXT"); },
                    "keyseq-cli: Text exceeds memo capacity.\n", 0},
        FailureCase{"OutputIsADirectory",
                    [] {
                      WriteIdentityKey();
                      ::mkdir("5.TXT", 0755);
                    },
                    "keyseq-cli: Cannot create file 5.TXT: Is a directory.\n", 5},
        FailureCase{"OutputIsReadOnly",
                    [] {
                      WriteIdentityKey();
                      WriteText("2.TXT", "old");
                      ::chmod("2.TXT", 0444);
                    },
                    "keyseq-cli: Cannot create file 2.TXT: the file is read-only.\n", 2},
        FailureCase{"OutputHeldOpen",
                    [] {
                      WriteIdentityKey();
                      WriteText("4.TXT", "old");
                    },
                    "keyseq-cli: Cannot create file 4.TXT: another program has the file open.\n",
                    4, "4.TXT", ChildHolder::Mode::kRead},
        // The cause ends with a parenthesis; the line still ends with a stop.
        FailureCase{"OutputHasOtherNames",
                    [] {
                      WriteIdentityKey();
                      WriteText("../outside", "old");
                      ::link("../outside", "3.TXT");
                    },
                    "keyseq-cli: Cannot create file 3.TXT: the file has other names (hard "
                    "links).\n",
                    3},
        FailureCase{"OutputIsAFifoWithAReader",
                    [] {
                      WriteIdentityKey();
                      ::mkfifo("3.TXT", 0644);
                    },
                    "keyseq-cli: Cannot create file 3.TXT: the file is a FIFO (named pipe).\n", 3,
                    "3.TXT", ChildHolder::Mode::kReadWrite},
        FailureCase{"KeyIsAFifoWithAnIdleWriter", [] { ::mkfifo("KEY.TXT", 0644); },
                    "keyseq-cli: Cannot open file KEY.TXT: the file is a FIFO (named pipe).\n", 0,
                    "KEY.TXT", ChildHolder::Mode::kReadWrite}),
    [](const auto& info) { return std::string(info.param.name); });

// A file system that fills up: a small tmpfs, which binds root too.
TEST_F(CliTest, AFullDiskEndsInAStreamWriteError) {
  ::mkdir("small", 0755);
  keyseq::testing::PrivateMounts mounts;
  if (!mounts.MountTmpfs("small", 32 * 1024)) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  WriteText("small/KEY.TXT", IdentityKeyText());
  Outcome outcome = Run({"-C", "small"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "keyseq-cli: Stream write error: No space left on device.\n");
  const int count = CountSequenceFiles("small");
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 32768);
  // Every file before the one that failed is complete.
  for (int n = 0; n + 1 < count; ++n) {
    EXPECT_EQ(ReadText("small/" + std::to_string(n) + ".TXT"), ExpectedSequenceFile(n)) << n;
  }
  EXPECT_FALSE(Exists("small/" + std::to_string(count + 1) + ".TXT"));
}

// The limit binds every file the process writes, so stderr goes to a pipe.
TEST_F(CliTest, AFileSizeLimitEndsInAStreamWriteError) {
  WriteIdentityKey();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  pid_t pid = Start({}, [&] {
    ::dup2(ends[1], 2);
    ::close(ends[0]);
    ::close(ends[1]);
    ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it
    rlimit limit{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ::close(ends[1]);
  const std::string err = ReadToEnd(ends[0]);
  Outcome outcome = Wait(pid);
  EXPECT_EQ(outcome.signal, 0) << "killed by a signal";
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(err, "keyseq-cli: Stream write error: File too large.\n");
}

// A key line as long as the line buffer takes, full of control bytes, is
// shown whole in an address space that holds few copies of it.
TEST_F(CliTest, ShowsAKeyLineOfAnyLengthWholeInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of shadow memory at start-up, which
  // no address-space limit leaves room for.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  std::string line(kMemoCapacity - 2, 'A');
  for (std::size_t i = 0; i < line.size(); i += 4093) line[i] = '\x1b';
  for (std::size_t i = 5; i < 5000; ++i) line[i] = '\t';  // a long run of escapes
  WriteText("KEY.TXT", line + "\r\n");
  Outcome outcome = Run({}, [] {
    rlimit limit{64u << 20, 64u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(outcome.signal, 0) << "killed by a signal";
  EXPECT_EQ(outcome.exit_code, 1);
  std::string expected = "keyseq-cli: KEY.TXT:1: '";
  for (char byte : line) {
    if (byte == '\x1b') {
      expected += "\\x1b";
    } else if (byte == '\t') {
      expected += "\\t";
    } else {
      expected += byte;
    }
  }
  expected += "' is not a valid integer value.\n";
  EXPECT_EQ(outcome.err.size(), expected.size());
  EXPECT_TRUE(outcome.err == expected) << "the line differs";
}

// A bad key line as long as the key file may be is shown whole in no more
// memory than a valid key of that size needs: the error never copies it.
TEST_F(CliTest, ShowsALongBadKeyLineInTheMemoryAValidKeyNeeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  auto run_under = [this](rlim_t bytes) {
    return Run({}, [bytes] {
      rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  };
  // The least address space, to a quarter MiB, in which a valid 16 MiB key
  // loads: the run then fails at 0.TXT, a folder.
  std::string valid = IdentityKeyText();
  valid += std::string(kMemoCapacity - valid.size(), 'x');
  WriteText("KEY.TXT", valid);
  ASSERT_EQ(::mkdir("0.TXT", 0755), 0);
  const std::string loaded = "keyseq-cli: Cannot create file 0.TXT: Is a directory.\n";
  constexpr rlim_t kStep = 256 * 1024;
  rlim_t low = 16, high = 1024;  // in steps: 4 MiB fails, 256 MiB loads
  ASSERT_EQ(run_under(high * kStep).err, loaded);
  while (high - low > 1) {
    const rlim_t middle = (low + high) / 2;
    (run_under(middle * kStep).err == loaded ? high : low) = middle;
  }
  const rlim_t needed = high * kStep;
  RecordProperty("address_space_mib", std::to_string(needed / 1024.0 / 1024.0));

  const std::string line(kMemoCapacity - 2, 'A');
  WriteText("KEY.TXT", line + "\r\n");
  Outcome outcome = run_under(needed);
  EXPECT_EQ(outcome.exit_code, 1);
  const std::string expected =
      "keyseq-cli: KEY.TXT:1: '" + line + "' is not a valid integer value.\n";
  EXPECT_EQ(outcome.err.size(), expected.size()) << outcome.err.substr(0, 100);
  EXPECT_TRUE(outcome.err == expected) << "the line differs";
}

TEST_F(CliTest, AnErrorNobodyReadsEndsInExitOne) {
  Outcome outcome = Run({}, [] {
    int ends[2];
    ::pipe(ends);
    ::close(ends[0]);
    ::dup2(ends[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
  });
  EXPECT_EQ(outcome.signal, 0) << "killed by a signal";
  EXPECT_EQ(outcome.exit_code, 1);
}

// Closed standard descriptors are filled before anything is opened, so no
// error text lands in a file and no file's bytes are disturbed.
TEST_F(CliTest, ClosedStandardDescriptorsTakeNoFile) {
  WriteIdentityKey();
  ::mkdir("5.TXT", 0755);
  Outcome failed = Run({}, [] { ::close(2); });
  EXPECT_EQ(failed.exit_code, 1);
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n)) << n;
  }
  EXPECT_EQ(ReadText("KEY.TXT"), IdentityKeyText());

  Outcome help = Run({"--help"}, [] { ::close(1); });
  EXPECT_EQ(help.exit_code, 1);
  EXPECT_EQ(help.err, "keyseq-cli: Cannot write to standard output: Bad file descriptor.\n");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    const std::string text = ReadText(entry.path().string());
    EXPECT_EQ(text.find("keyseq-cli"), std::string::npos) << entry.path();
    EXPECT_EQ(text.find("Usage"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(Exists("6.TXT"));
}

TEST_F(CliTest, StopSignalsEndTheRunAfterTheCurrentFileAndKillIt) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteIdentityKey();
    pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
    SendSignal(pid, signal_number);
    Outcome outcome = Wait(pid);
    EXPECT_EQ(outcome.signal, signal_number);
    EXPECT_EQ(outcome.err, "");
    int count = CountSequenceFiles();
    ASSERT_LT(count, 32768) << "the run ended before the signal came";
    EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"), ExpectedSequenceFile(count - 1));
    RemoveSequenceFiles();
  }
}

TEST_F(CliTest, AShellSeesTheStopSignalsStatus) {
  const struct {
    int signal_number;
    const char* status;
  } cases[] = {{SIGINT, "130"}, {SIGTERM, "143"}, {SIGHUP, "129"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    WriteIdentityKey();
    pid_t shell = StartProgram("/bin/sh", {"sh", "-c", "\"$0\"; echo \"status $?\"",
                                           KEYSEQ_CLI_PATH});
    ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
    pid_t cli = OnlyChildOf(shell);
    ASSERT_GT(cli, 0);
    SendSignal(cli, c.signal_number);
    Outcome outcome = Wait(shell);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, std::string("status ") + c.status + "\n");
    RemoveSequenceFiles();
  }
}

// Ctrl-C reaches the whole foreground group; the shell running a loop of
// keyseq-cli stops only if keyseq-cli dies of the signal.
TEST_F(CliTest, CtrlCStopsAShellLoop) {
  WriteIdentityKey();
  pid_t shell = StartProgram(
      "/bin/bash", {"bash", "-c", "for i in 1 2 3; do \"$0\"; echo \"after $?\"; done",
                    KEYSEQ_CLI_PATH},
      [] { ::setpgid(0, 0); });
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(shell, SIGINT, /*group=*/true);
  Outcome outcome = Wait(shell);
  EXPECT_EQ(outcome.signal, SIGINT);
  EXPECT_EQ(outcome.out, "");
  EXPECT_LT(CountSequenceFiles(), 32768);
}

// KEY.TXT a terminal that never sends a byte: keyseq-cli waits in the read,
// and each stop signal still ends it, by that signal, with no file written.
TEST_F(CliTest, AStopSignalEndsARunThatWaitsForItsKey) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::unlink("KEY.TXT");
    ASSERT_EQ(::symlink(::ptsname(master), "KEY.TXT"), 0);
    pid_t pid = Start();
    // Waiting in the read: the process sleeps in the terminal's wait.
    ASSERT_TRUE(WaitUntil([pid] {
      std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
      std::string where;
      return (wchan >> where) && where != "0";
    }, 10s));
    std::this_thread::sleep_for(100ms);
    SendSignal(pid, signal_number);
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10s);
    if (!ended) {
      SendSignal(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ::close(master);
    ::close(slave);
    EXPECT_TRUE(ended) << "still waiting 10 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_FALSE(Exists("0.TXT"));
  }
}

TEST_F(CliTest, AStopSignalBlockedAtTheStartStillStops) {
  WriteIdentityKey();
  pid_t pid = Start({}, [] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
  });
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(pid, SIGTERM);
  Outcome outcome = Wait(pid);
  EXPECT_EQ(outcome.signal, SIGTERM);
  const int count = CountSequenceFiles();
  ASSERT_LT(count, 32768) << "the run ended before the signal came";
  EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"), ExpectedSequenceFile(count - 1));
}

TEST_F(CliTest, AStopSignalIgnoredAtTheStartStaysIgnored) {
  WriteIdentityKey();
  pid_t pid = Start({}, [] { ::signal(SIGINT, SIG_IGN); });
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(pid, SIGINT);
  // The run goes on: many files later it is still running, and SIGTERM,
  // which was not ignored, stops it.
  int status = 0;
  ASSERT_TRUE(WaitUntil([&] {
    return Exists("1000.TXT") || ::waitpid(pid, &status, WNOHANG) == pid;
  }));
  ASSERT_TRUE(Exists("1000.TXT")) << "SIGINT stopped the run";
  SendSignal(pid, SIGTERM);
  Outcome outcome = Wait(pid);
  EXPECT_EQ(outcome.signal, SIGTERM);
}

// The progress line on a pseudo terminal that is keyseq-cli's controlling
// terminal, with the type and width each case gives.
struct TerminalCase {
  const char* name;
  const char* term;  // null: TERM unset
  unsigned short columns;
  bool background;
  std::vector<std::string> args;
};

class CliTerminalTest : public CliTest {
 protected:
  // Runs keyseq-cli with stderr on the terminal, stops it with SIGTERM
  // once it has run a while, and returns all it wrote there.
  std::string Screen(const TerminalCase& c) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = c.columns;
    int master = -1, slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::vector<std::string> copies{kStartName};
    copies.insert(copies.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 2);
      ::close(master);
      ::close(slave);
      if (c.term != nullptr) {
        ::setenv("TERM", c.term, 1);
      } else {
        ::unsetenv("TERM");
      }
      if (!c.background) {
        ::execv(KEYSEQ_CLI_PATH, argv.data());
        ::_exit(127);
      }
      // A job of its own, not the terminal's foreground.
      pid_t job = ::fork();
      if (job == 0) {
        ::setpgid(0, 0);
        ::execv(KEYSEQ_CLI_PATH, argv.data());
        ::_exit(127);
      }
      int status = 0;
      ::waitpid(job, &status, 0);
      ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    ::close(slave);
    std::string screen;
    std::thread reader([&] { screen = ReadToEnd(master); });
    EXPECT_TRUE(WaitUntil([] { return Exists("2000.TXT"); }));
    std::this_thread::sleep_for(300ms);
    SendSignal(c.background ? OnlyChildOf(pid) : pid, SIGTERM);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    reader.join();
    const bool stopped = c.background ? WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM
                                      : WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(stopped || finished) << status;
    return screen;
  }
};

// Each drawing starts with a CR; none may be wider than the terminal less
// one column, or it would wrap.
void ExpectNoLineWraps(const std::string& screen, std::size_t columns) {
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\r', start + 1);
    if (end == std::string::npos) end = screen.size();
    std::string drawing = screen.substr(start, end - start);
    if (drawing.front() == '\r') drawing.erase(0, 1);
    if (const auto erase = drawing.find("\x1b[K"); erase != std::string::npos) {
      drawing.erase(erase, 3);
    }
    EXPECT_LT(drawing.size(), columns) << drawing;
    start = end;
  }
}

TEST_F(CliTerminalTest, DrawsTheProgressLineAsTheTerminalTakesIt) {
  const TerminalCase cases[] = {
      {"Xterm", "xterm", 80, false, {}},
      {"Narrow", "xterm", 30, false, {}},
      {"Dumb", "dumb", 80, false, {}},
      {"TermUnset", nullptr, 25, false, {}},
      {"Background", "xterm", 80, true, {}},
      {"Quiet", "xterm", 80, false, {"-q"}},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIdentityKey();
    const std::string screen = Screen(c);
    RemoveSequenceFiles();
    if (c.background || !c.args.empty()) {
      EXPECT_EQ(screen, "");
      continue;
    }
    ASSERT_FALSE(screen.empty());
    EXPECT_NE(screen.find(" of 3276"), std::string::npos) << screen;
    ExpectNoLineWraps(screen, c.columns);
    if (c.term != nullptr && std::string(c.term) != "dumb") {
      EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K") << "the line was not cleared";
      continue;
    }
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << "an escape sequence";
    // Cleared: the last drawing was overwritten with spaces.
    const std::size_t last_cr = screen.find_last_of('\r', screen.size() - 2);
    EXPECT_EQ(screen.back(), '\r');
    EXPECT_EQ(screen.find_first_not_of(' ', last_cr + 1), screen.size() - 1) << screen;
  }
}

// What a DescriptorWriter or an error line puts into a pipe.
std::string Written(const std::function<bool(int)>& write) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(write(ends[1]));
  ::close(ends[1]);
  return ReadToEnd(ends[0]);
}

// The locales a terminal may be in: C (ASCII), C.UTF-8, and Latin-1 (ISO
// 8859-1), which is made for the test with localedef where none is
// installed.
class CliEscapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name : {"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "en_US"}) {
      if (HasLatin1(name)) {
        latin1_ = name;
        return;
      }
    }
    char folder[] = "/tmp/keyseq-locale-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    locale_folder_ = folder;
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + locale_folder_ +
                                "/latin1' >/dev/null 2>&1";
    ::setenv("LOCPATH", folder, 1);
    if (std::system(command.c_str()) == 0 && HasLatin1("latin1")) latin1_ = "latin1";
  }
  static void TearDownTestSuite() {
    std::setlocale(LC_CTYPE, "C");
    ::unsetenv("LOCPATH");
    if (!locale_folder_.empty()) std::filesystem::remove_all(locale_folder_);
  }
  static bool HasLatin1(const char* name) {
    const bool has = std::setlocale(LC_CTYPE, name) != nullptr &&
                     std::string(nl_langinfo(CODESET)) == "ISO-8859-1";
    std::setlocale(LC_CTYPE, "C");
    return has;
  }
  static std::string Escaped(const std::string& text) {
    return Written([&](int fd) { return DescriptorWriter(fd).AddEscaped(text).Finish(); });
  }
  static inline std::string latin1_;
  static inline std::string locale_folder_;
};

TEST_F(CliEscapeTest, EscapesWhatTheLocaleDoesNotPrint) {
  const struct {
    const char* label;
    std::string text;
    std::string in_c, in_utf8, in_latin1;
  } cases[] = {
      {"plain", " ~plain", " ~plain", " ~plain", " ~plain"},
      {"tab CR LF", "\t\r\n", "\\t\\r\\n", "\\t\\r\\n", "\\t\\r\\n"},
      {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b", "a\\x00b"},
      {"C0 and DEL", "\x01\x1b\x1f\x7f", "\\x01\\x1b\\x1f\\x7f", "\\x01\\x1b\\x1f\\x7f",
       "\\x01\\x1b\\x1f\\x7f"},
      {"backslash", "\\t", "\\\\t", "\\\\t", "\\\\t"},
      {"e acute in UTF-8", "\xc3\xa9", "\\xc3\\xa9", "\xc3\xa9", "\xc3\xa9"},
      {"CSI byte", "x\x9b" "31m", "x\\x9b" "31m", "x\\x9b" "31m", "x\\x9b" "31m"},
      {"U+009B in UTF-8", "\xc2\x9b", "\\xc2\\x9b", "\\xc2\\x9b", "\xc2\\x9b"},
      {"U+0085 in UTF-8", "\xc2\x85", "\\xc2\\x85", "\\xc2\\x85", "\xc2\\x85"},
      {"right-to-left override", "a\xe2\x80\xae" "b", "a\\xe2\\x80\\xae" "b",
       "a\\xe2\\x80\\xae" "b", "a\xe2\\x80\xae" "b"},
      {"left-to-right embedding", "\xe2\x80\xaa", "\\xe2\\x80\\xaa", "\\xe2\\x80\\xaa",
       "\xe2\\x80\xaa"},
      {"pop directional isolate", "\xe2\x81\xa9", "\\xe2\\x81\\xa9", "\\xe2\\x81\\xa9",
       "\xe2\\x81\xa9"},
      {"y diaeresis byte", "\xff", "\\xff", "\\xff", "\xff"},
      {"cut UTF-8", "\xe2\x82", "\\xe2\\x82", "\\xe2\\x82", "\xe2\\x82"},
      {"euro sign", "\xe2\x82\xac", "\\xe2\\x82\\xac", "\xe2\x82\xac", "\xe2\\x82\xac"},
  };
  const std::pair<std::string, int> names[] = {{"C", 0}, {"C.UTF-8", 1}, {latin1_, 2}};
  for (const auto& [name, column] : names) {
    if (name.empty()) {
      std::cout << "[ skipped  ] no Latin-1 locale, and localedef could not make one\n";
      continue;
    }
    ASSERT_NE(std::setlocale(LC_CTYPE, name.c_str()), nullptr) << name;
    for (const auto& c : cases) {
      const std::string& shown = column == 0 ? c.in_c : column == 1 ? c.in_utf8 : c.in_latin1;
      EXPECT_EQ(Escaped(c.text), shown) << c.label << " in " << name;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(CliDescriptorWriterTest, WritesMorePiecesThanOneCallTakes) {
  std::string text, shown;
  for (int i = 0; i < 1000; ++i) {
    text += "ab\x1b\x1b";
    shown += "ab\\x1b\\x1b";
  }
  text += std::string(3000, '\x01');
  for (int i = 0; i < 3000; ++i) shown += "\\x01";
  EXPECT_EQ(Written([&](int fd) {
              DescriptorWriter writer(fd);
              for (int i = 0; i < 100; ++i) writer.Add("-");
              return writer.AddEscaped(text).Add("|").Finish();
            }),
            std::string(100, '-') + shown + "|");
}

TEST(CliDescriptorWriterTest, TellsWhyAWriteFailed) {
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(WriteAll(fd, "text"));
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

TEST(CliErrorLineTest, ShowsLocationMessageCauseAndFullStop) {
  const struct {
    std::function<void()> raise;
    std::string line;
  } cases[] = {
      {[] { throw KeyLineError("x", 255); },
       "keyseq-cli: KEY.TXT:256: 'x' is not a valid integer value.\n"},
      {[] { throw KeyLineError("\x1b[31m", 0); },
       "keyseq-cli: KEY.TXT:1: '\\x1b[31m' is not a valid integer value.\n"},
      {[] { throw CreateError("12.TXT"); }, "keyseq-cli: Cannot create file 12.TXT.\n"},
      {[] { throw CreateError("12.TXT", SystemCause(EISDIR)); },
       "keyseq-cli: Cannot create file 12.TXT: Is a directory.\n"},
      {[] { throw OpenError("KEY.TXT", kHeldOpenCause); },
       "keyseq-cli: Cannot open file KEY.TXT: another program has the file open.\n"},
      {[] { throw WriteError(SystemCause(ENOSPC)); },
       "keyseq-cli: Stream write error: No space left on device.\n"},
      {[] { throw CreateError("20.TXT", "the file has other names (hard links)"); },
       "keyseq-cli: Cannot create file 20.TXT: the file has other names (hard links).\n"},
      {[] { throw WriteError("it ends with a stop."); },
       "keyseq-cli: Stream write error: it ends with a stop.\n"},
      {[] { throw Error("a message of its own (no cause)"); },
       "keyseq-cli: a message of its own (no cause).\n"},
      {[] { throw std::bad_alloc(); }, "keyseq-cli: out of memory.\n"},
      {[] { throw std::runtime_error("odd failure"); }, "keyseq-cli: odd failure.\n"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& error) {
      EXPECT_EQ(Written([&](int fd) { return WriteErrorLine(fd, error); }), c.line);
    }
  }
}

// A file system whose calls wait as a hung one does: a signal does not end
// the wait, only the process's end does. With `finish_after`, the call
// returns after that long instead. Each call takes `signal_number` first,
// when set, as if it came from outside while the call was under way.
class WaitingFileSystem final : public FileSystem {
 public:
  WaitingFileSystem(int signal_number, std::chrono::milliseconds finish_after)
      : signal_number_(signal_number), finish_after_(finish_after) {}
  void ReadFile(const std::string&, std::size_t, std::string&) override { Wait(); }
  void WriteFile(const std::string&, std::string_view) override { Wait(); }

 private:
  void Wait() {
    if (signal_number_ != 0) ::raise(signal_number_);
    const auto end = std::chrono::steady_clock::now() + finish_after_;
    while (finish_after_.count() == 0 || std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(10ms);  // a signal cuts the sleep; it goes on
    }
  }
  int signal_number_;
  std::chrono::milliseconds finish_after_;
};

// In a child process of its own: a stop signal that comes during a file
// call that waits, or just before it, ends the process by that signal once
// the grace is over; a call that finishes within the grace is let finish,
// and the stop waits for the run, as STOP does.
TEST(CliStopSignalsTest, AFileCallThatWaitsCannotHoldUpAStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum class When { kBeforeTheCall, kDuringTheCall };
  const struct {
    const char* label;
    int signal_number;
    When when;
    std::chrono::milliseconds finish_after;  // 0: never
    bool write;
  } cases[] = {
      {"during a write that hangs", SIGINT, When::kDuringTheCall, 0ms, true},
      {"during a read that hangs", SIGHUP, When::kDuringTheCall, 0ms, false},
      {"just before a write that hangs", SIGTERM, When::kBeforeTheCall, 0ms, true},
      {"during a write that finishes", SIGINT, When::kDuringTheCall, 100ms, true},
      {"before a write that finishes", SIGTERM, When::kBeforeTheCall, 100ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto call = [&c] {
      ::alarm(10);  // a stop that never comes ends the child all the same
      CatchStopSignals();
      if (c.when == When::kBeforeTheCall) ::raise(c.signal_number);
      WaitingFileSystem waiting(c.when == When::kDuringTheCall ? c.signal_number : 0,
                                c.finish_after);
      StoppableFileSystem disk(waiting);
      std::string content;
      c.write ? disk.WriteFile("0.TXT", "0\r\n") : disk.ReadFile("KEY.TXT", 10, content);
      // Let finish: the signal was noted and still acts as a stop.
      std::_Exit(ReceivedStopSignal() == c.signal_number ? 0 : 1);
    };
    if (c.finish_after.count() == 0) {
      EXPECT_EXIT(call(), ::testing::KilledBySignal(c.signal_number), "");
    } else {
      EXPECT_EXIT(call(), ::testing::ExitedWithCode(0), "");
    }
  }
}

TEST(CliOptionsTest, ReadsEveryFormOfTheOptions) {
  struct Case {
    std::vector<const char*> argv;
    Options::Action action;
    std::string directory;
    bool quiet;
  };
  const Case cases[] = {
      {{"k"}, Options::Action::kRun, "", false},
      {{"k", "-C", "d"}, Options::Action::kRun, "d", false},
      {{"k", "-Cd"}, Options::Action::kRun, "d", false},
      {{"k", "--directory", "d"}, Options::Action::kRun, "d", false},
      {{"k", "--directory=d"}, Options::Action::kRun, "d", false},
      {{"k", "--dir=d", "-q"}, Options::Action::kRun, "d", true},
      {{"k", "--quiet", "--"}, Options::Action::kRun, "", true},
      {{"k", "-qC", "d"}, Options::Action::kRun, "d", true},
      {{"k", "-h"}, Options::Action::kHelp, "", false},
      {{"k", "--he"}, Options::Action::kHelp, "", false},
      {{"k", "--version"}, Options::Action::kVersion, "", false},
      {{"k", "-q", "KEY.TXT"}, Options::Action::kUsageError, "", false},
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(static_cast<int>(c.argv.size()), c.argv.data());
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.directory, c.directory);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

TEST(CliProgressTest, ShowsDoneRateAndTimeLeft) {
  using std::chrono::seconds;
  EXPECT_EQ(ProgressLine::Format(0, 32768, seconds(0)), "0 of 32768 files");
  EXPECT_EQ(ProgressLine::Format(1000, 32768, seconds(2)),
            "1000 of 32768 files, 500 files/s, 1:04 left");
}

TEST(CliProgressTest, TakesEscapesUnlessDumbOrUnset) {
  EXPECT_FALSE(ProgressLine::TakesEscapes(nullptr));
  EXPECT_FALSE(ProgressLine::TakesEscapes(""));
  EXPECT_FALSE(ProgressLine::TakesEscapes("dumb"));
  EXPECT_TRUE(ProgressLine::TakesEscapes("xterm-256color"));
  EXPECT_TRUE(ProgressLine::TakesEscapes("linux"));
}

}  // namespace
}  // namespace keyseq::cli

// keyseq-cli as a user runs it: a child process in a scratch folder, on a
// pipe, a file or a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "generator/key_table.h"
#include "tests/support/child_holder_linux.h"
#include "tests/support/child_process_linux.h"
#include "tests/support/key_texts.h"
#include "tests/support/pipe_text_posix.h"
#include "tests/support/private_mounts_linux.h"
#include "tests/support/scratch_dir.h"

namespace keyseq::cli {
namespace {

using keyseq::testing::Child;
using keyseq::testing::ChildHolder;
using keyseq::testing::ChildSpec;
using keyseq::testing::Exists;
using keyseq::testing::ExpectedSequenceFile;
using keyseq::testing::IdentityKeyText;
using keyseq::testing::Outcome;
using keyseq::testing::ReadText;
using keyseq::testing::ReadToEnd;
using keyseq::testing::RunChild;
using keyseq::testing::WriteText;
using namespace std::chrono_literals;

// The name keyseq-cli is started under: not its own, so that a message
// naming it "keyseq-cli" shows that it does not take argv[0].
constexpr const char* kStartName = "renamed-cli";

// Polls `done` until it holds or `limit` has passed; returns whether it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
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
  WaitUntil(
      [&] {
        std::ifstream in("/proc/" + std::to_string(parent) + "/task/" +
                         std::to_string(parent) + "/children");
        pid_t listed = 0;
        if (!(in >> listed)) return false;
        child = listed;
        return true;
      },
      10s);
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

// `program` with `argv`; `prepare` runs in the child just before the exec.
ChildSpec Program(const std::string& program, std::vector<std::string> argv,
                  std::function<void()> prepare = {}) {
  ChildSpec launch;
  launch.program = program;
  launch.argv = std::move(argv);
  launch.prepare = std::move(prepare);
  return launch;
}

// keyseq-cli with `args`, under the name kStartName.
ChildSpec Cli(const std::vector<std::string>& args = {},
              std::function<void()> prepare = {}) {
  std::vector<std::string> argv{kStartName};
  argv.insert(argv.end(), args.begin(), args.end());
  return Program(KEYSEQ_CLI_PATH, std::move(argv), std::move(prepare));
}

// Each test works in folder "work" inside a scratch folder, so that a file
// can stand beside the folder keyseq-cli works in, and nothing is written
// outside the scratch folder.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    ::mkdir("work", 0755);
    EXPECT_EQ(::chdir("work"), 0);
    // keyseq-cli shows key lines as the locale prints them: UTF-8 here,
    // whatever the machine's own locale is.
    ::setenv("LC_ALL", "C.UTF-8", 1);
  }

  static Outcome Run(const std::vector<std::string>& args = {},
                     std::function<void()> prepare = {}) {
    return RunChild(Cli(args, std::move(prepare)));
  }

  keyseq::testing::ScratchDir scratch_;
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
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n))
        << n;
  }
}

TEST_F(CliTest, WorksInTheFolderItIsGiven) {
  ::mkdir("other", 0755);
  WriteText("other/KEY.TXT",
            std::string(256 * 3, '\n'));  // 256 empty lines: fails
  const std::vector<std::string> forms[] = {
      {"-C", "other"},          {"-Cother"},
      {"--directory", "other"}, {"--directory=other"},
      {"--dir=other"},          {"--di", "other"},
      {"-q", "-C", "other"},    {"--quiet", "-Cother", "--"},
  };
  for (const auto& args : forms) {
    SCOPED_TRACE(args[0]);
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.err,
              "keyseq-cli: KEY.TXT:1: '' is not a valid integer value.\n");
    EXPECT_EQ(outcome.exit_code, 1);
  }
  Outcome missing = Run({"-C", "nowhere"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err,
            "keyseq-cli: Cannot change to folder nowhere: No such file or "
            "directory.\n");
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
      // getopt_long's words with the option as the terminal must see it:
      // a title that ESC ] ... BEL would set, a bell, a reversing mark.
      {{"--x\x1b]0;T\x07"}, "unrecognized option '--x\\x1b]0;T\\x07'"},
      {{"-\x07"}, "invalid option -- '\\x07'"},
      {{"--\xe2\x80\xae"
        "eman"},
       "unrecognized option '--\\xe2\\x80\\xae"
       "eman'"},
      {{"--help=\x1b[2J"}, "option '--help' doesn't allow an argument"},
  };
  WriteText("KEY.TXT", IdentityKeyText());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);  // the option's bytes as they are shown
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err,
              "keyseq-cli: " + c.problem +
                  "\nTry 'keyseq-cli --help' for more information.\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(Exists("0.TXT"));
}

// What --help must say, each a line of its own and in this order, whatever
// it says around them: the usage, every option and what it does, the
// messages, the exit statuses.
const char* const kHelpLines[] = {
    "Usage: keyseq-cli [OPTION]...",
    "Options:",
    "  -C, --directory=DIR  work in DIR instead of the current folder",
    "  -q, --quiet          show no progress line",
    "  -h, --help           show this help and exit",
    "      --version        show the version and exit",
    "Stopping:",
    "Errors:",
    "  keyseq-cli: Cannot open file KEY.TXT: No such file or directory.",
    "  keyseq-cli: KEY.TXT:18: '42 ' is not a valid integer value.",
    "Exit status:",
    "  0  all 32768 files are written",
    "  1  an error, or standard output cannot take --help or --version",
    "  2  a usage error",
};

// The lines of `text`, each without its line break.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CliTest, AnswersHelpAndVersion) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  const std::vector<std::string> lines = Lines(help.out);
  auto next = lines.begin();
  for (const char* line : kHelpLines) {
    const auto found = std::find(next, lines.end(), line);
    EXPECT_NE(found, lines.end()) << "missing or out of order: " << line;
    if (found != lines.end()) next = found + 1;
  }
  EXPECT_EQ(help.out.rfind("Usage: keyseq-cli [OPTION]...\n", 0), 0u);
  // Each option in its forms, each stop signal and the status a shell shows.
  for (const char* option :
       {"-C, --directory=DIR", "-q, --quiet", "-h, --help", "--version",
        "SIGINT", "SIGTERM", "SIGHUP", "130", "143", "129"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(Run({"-h"}).out, help.out);
  Outcome version = Run({"--vers"});
  EXPECT_EQ(version.exit_code, 0);
  // GNU's form: name (package) version, the copyright of LICENSE, the
  // licence.
  EXPECT_EQ(version.out,
            "keyseq-cli (keyseq) " KEYSEQ_VERSION
            "\n"
            "Copyright (C) 2026 the keyseq authors\n"
            "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
            "This is free software: you are free to change and redistribute "
            "it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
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
      {"FullDevice", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); },
       "No space left on device"},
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
      EXPECT_EQ(outcome.err, "keyseq-cli: Cannot write to standard output: " +
                                 c.cause + ".\n");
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

// `text` (ASCII) in UTF-16, big-endian or little-endian, with or without
// a byte order mark before it.
std::string Utf16(const std::string& text, bool big_endian, bool mark) {
  std::string utf16 = !mark ? "" : big_endian ? "\xfe\xff" : "\xff\xfe";
  for (const char c : text) {
    utf16 += big_endian ? '\0' : c;
    utf16 += big_endian ? c : '\0';
  }
  return utf16;
}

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
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n))
        << n;
  }
  EXPECT_FALSE(Exists(std::to_string(c.complete_files + 1) + ".TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingKey", [] {},
                    "keyseq-cli: Cannot open file KEY.TXT: No such file or "
                    "directory.\n",
                    0},
        FailureCase{"KeyIsADirectory", [] { ::mkdir("KEY.TXT", 0755); },
                    "keyseq-cli: Cannot open file KEY.TXT: Is a directory.\n",
                    0},
        FailureCase{"KeyHeldOpenForWriting", WriteIdentityKey,
                    "keyseq-cli: Cannot open file KEY.TXT: another program has "
                    "the file open.\n",
                    0, "KEY.TXT", ChildHolder::Mode::kWrite},
        FailureCase{
            "TrailingBlank",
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
                    "keyseq-cli: KEY.TXT:1: "
                    "'\\x1b[2J\\t\\x7f\\\\t\xc3\xa9\\xff' is not a "
                    "valid integer value.\n",
                    0},
        // A key file saved by a text editor in another encoding: the line
        // as it is and, after keyseq's words, the cause.
        FailureCase{
            "KeyInUtf8WithAByteOrderMark",
            [] { WriteText("KEY.TXT", "\xef\xbb\xbf" + IdentityKeyText()); },
            "keyseq-cli: KEY.TXT:1: '\\xef\\xbb\\xbf0' is not a valid "
            "integer value: the file begins with a UTF-8 byte order "
            "mark.\n",
            0},
        // A NUL ends the text: the first line of UTF-16 text holds at most
        // its byte order mark and one digit.
        FailureCase{
            "KeyInUtf16LittleEndianWithAByteOrderMark",
            [] { WriteText("KEY.TXT", Utf16(IdentityKeyText(), false, true)); },
            "keyseq-cli: KEY.TXT:1: '\\xff\\xfe0' is not a valid "
            "integer value: the file is UTF-16 text.\n",
            0},
        FailureCase{
            "KeyInUtf16BigEndianWithAByteOrderMark",
            [] { WriteText("KEY.TXT", Utf16(IdentityKeyText(), true, true)); },
            "keyseq-cli: KEY.TXT:1: '\\xfe\\xff' is not a valid integer "
            "value: the file is UTF-16 text.\n",
            0},
        FailureCase{"KeyInUtf16LittleEndianWithoutAByteOrderMark",
                    [] {
                      WriteText("KEY.TXT",
                                Utf16(IdentityKeyText(), false, false));
                    },
                    "keyseq-cli: KEY.TXT:2: '' is not a valid integer value: "
                    "the file is UTF-16 text.\n",
                    0},
        FailureCase{
            "KeyInUtf16BigEndianWithoutAByteOrderMark",
            [] { WriteText("KEY.TXT", Utf16(IdentityKeyText(), true, false)); },
            "keyseq-cli: KEY.TXT:1: '' is not a valid integer value: "
            "the file is UTF-16 text.\n",
            0},
        // A NUL, but not in every other byte: no cause of keyseq's own.
        FailureCase{"KeyWithANulInItsFirstLine",
                    [] {
                      std::string key = IdentityKeyText();
                      key.replace(0, 1,
                                  std::string("4\0"
                                              "2x",
                                              4));
                      WriteText("KEY.TXT", key);
                    },
                    "keyseq-cli: KEY.TXT:2: '' is not a valid integer value.\n",
                    0},
        FailureCase{"EndlessKey", [] { ::symlink("/dev/zero", "KEY.TXT"); },
                    "keyseq-cli: Text exceeds memo capacity.\n", 0},
        FailureCase{"OutputIsADirectory",
                    [] {
                      WriteIdentityKey();
                      ::mkdir("5.TXT", 0755);
                    },
                    "keyseq-cli: Cannot create file 5.TXT: Is a directory.\n",
                    5},
        FailureCase{
            "OutputIsReadOnly",
            [] {
              WriteIdentityKey();
              WriteText("2.TXT", "old");
              ::chmod("2.TXT", 0444);
            },
            "keyseq-cli: Cannot create file 2.TXT: the file is read-only.\n",
            2},
        FailureCase{"OutputHeldOpen",
                    [] {
                      WriteIdentityKey();
                      WriteText("4.TXT", "old");
                    },
                    "keyseq-cli: Cannot create file 4.TXT: another program has "
                    "the file open.\n",
                    4, "4.TXT", ChildHolder::Mode::kRead},
        // The cause ends with a parenthesis; the line still ends with a stop.
        FailureCase{"OutputHasOtherNames",
                    [] {
                      WriteIdentityKey();
                      WriteText("../outside", "old");
                      ::link("../outside", "3.TXT");
                    },
                    "keyseq-cli: Cannot create file 3.TXT: the file has other "
                    "names (hard "
                    "links).\n",
                    3},
        FailureCase{"OutputIsAFifoWithAReader",
                    [] {
                      WriteIdentityKey();
                      ::mkfifo("3.TXT", 0644);
                    },
                    "keyseq-cli: Cannot create file 3.TXT: the file is a FIFO "
                    "(named pipe).\n",
                    3, "3.TXT", ChildHolder::Mode::kReadWrite},
        FailureCase{"KeyIsAFifoWithAnIdleWriter",
                    [] { ::mkfifo("KEY.TXT", 0644); },
                    "keyseq-cli: Cannot open file KEY.TXT: the file is a FIFO "
                    "(named pipe).\n",
                    0, "KEY.TXT", ChildHolder::Mode::kReadWrite}),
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
  EXPECT_EQ(outcome.err,
            "keyseq-cli: Stream write error: No space left on device.\n");
  const int count = CountSequenceFiles("small");
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 32768);
  // Every file before the one that failed is complete.
  for (int n = 0; n + 1 < count; ++n) {
    EXPECT_EQ(ReadText("small/" + std::to_string(n) + ".TXT"),
              ExpectedSequenceFile(n))
        << n;
  }
  EXPECT_FALSE(Exists("small/" + std::to_string(count + 1) + ".TXT"));
}

// The limit binds every file the process writes, not the pipe of stderr.
// Whether it stops the first write at once or cuts it short (`ulimit -f 1`
// is 512 bytes, inside file 0), the cause is the system's.
TEST_F(CliTest, AFileSizeLimitEndsInAStreamWriteError) {
  for (const rlim_t limit : {0, 512}) {
    WriteIdentityKey();
    ::unlink("0.TXT");
    ChildSpec launch =
        Cli({}, [] { ::signal(SIGXFSZ, SIG_DFL); });  // as a shell leaves it
    launch.limits = {{RLIMIT_FSIZE, limit}};
    Outcome outcome = RunChild(launch);
    EXPECT_EQ(outcome.signal, 0) << "killed by a signal, limit " << limit;
    EXPECT_EQ(outcome.exit_code, 1) << limit;
    EXPECT_EQ(outcome.err, "keyseq-cli: Stream write error: File too large.\n")
        << limit;
    EXPECT_EQ(ReadText("0.TXT"), ExpectedSequenceFile(0).substr(0, limit))
        << limit;
  }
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
  for (std::size_t i = 5; i < 5000; ++i)
    line[i] = '\t';  // a long run of escapes
  WriteText("KEY.TXT", line + "\r\n");
  ChildSpec launch = Cli();
  launch.limits = {{RLIMIT_AS, 64u << 20}};
  Outcome outcome = RunChild(launch);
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
  auto run_under = [](rlim_t bytes) {
    ChildSpec launch = Cli();
    launch.limits = {{RLIMIT_AS, bytes}};
    return RunChild(launch);
  };
  // The least address space, to a quarter MiB, in which a valid 16 MiB key
  // loads: the run then fails at 0.TXT, a folder.
  std::string valid = IdentityKeyText();
  valid += std::string(kMemoCapacity - valid.size(), 'x');
  WriteText("KEY.TXT", valid);
  ASSERT_EQ(::mkdir("0.TXT", 0755), 0);
  const std::string loaded =
      "keyseq-cli: Cannot create file 0.TXT: Is a directory.\n";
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
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), ExpectedSequenceFile(n))
        << n;
  }
  EXPECT_EQ(ReadText("KEY.TXT"), IdentityKeyText());

  Outcome help = Run({"--help"}, [] { ::close(1); });
  EXPECT_EQ(help.exit_code, 1);
  EXPECT_EQ(
      help.err,
      "keyseq-cli: Cannot write to standard output: Bad file descriptor.\n");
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
    Child cli(Cli());
    ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
    SendSignal(cli.pid(), signal_number);
    Outcome outcome = cli.Wait();
    EXPECT_EQ(outcome.signal, signal_number);
    EXPECT_EQ(outcome.err, "");
    int count = CountSequenceFiles();
    ASSERT_LT(count, 32768) << "the run ended before the signal came";
    EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"),
              ExpectedSequenceFile(count - 1));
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
    Child shell(Program("/bin/sh", {"sh", "-c", "\"$0\"; echo \"status $?\"",
                                    KEYSEQ_CLI_PATH}));
    ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
    pid_t cli = OnlyChildOf(shell.pid());
    ASSERT_GT(cli, 0);
    SendSignal(cli, c.signal_number);
    Outcome outcome = shell.Wait();
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, std::string("status ") + c.status + "\n");
    RemoveSequenceFiles();
  }
}

// Ctrl-C reaches the whole foreground group; the shell running a loop of
// keyseq-cli stops only if keyseq-cli dies of the signal.
TEST_F(CliTest, CtrlCStopsAShellLoop) {
  WriteIdentityKey();
  Child shell(Program(
      "/bin/bash",
      {"bash", "-c", "for i in 1 2 3; do \"$0\"; echo \"after $?\"; done",
       KEYSEQ_CLI_PATH},
      [] { ::setpgid(0, 0); }));
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(shell.pid(), SIGINT, /*group=*/true);
  Outcome outcome = shell.Wait();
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
    Child cli(Cli());
    // Waiting in the read: the process sleeps in the terminal's wait.
    ASSERT_TRUE(WaitUntil(
        [&cli] {
          std::ifstream wchan("/proc/" + std::to_string(cli.pid()) + "/wchan");
          std::string where;
          return (wchan >> where) && where != "0";
        },
        10s));
    std::this_thread::sleep_for(100ms);
    SendSignal(cli.pid(), signal_number);
    const bool ended = WaitUntil([&] { return cli.Ended(); }, 10s);
    if (!ended) SendSignal(cli.pid(), SIGKILL);
    const Outcome outcome = cli.Wait();
    ::close(master);
    ::close(slave);
    EXPECT_TRUE(ended) << "still waiting 10 s after the signal";
    EXPECT_TRUE(outcome.signal == signal_number)
        << "exit " << outcome.exit_code << ", signal " << outcome.signal;
    EXPECT_FALSE(Exists("0.TXT"));
  }
}

// The state of process `pid`'s main thread, as /proc shows it ('R', 'S',
// 'D', 'T'...), or 0 once it is gone.
char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size()
             ? stat[name_end + 2]
             : 0;
}

// Whether every thread of process `pid` is stopped (SIGSTOP).
bool AllThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  bool all = true;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    all = all && StateOf(std::stoi(task.path().filename().string())) == 'T';
  }
  return all && !error;
}

// Whether process `pid`'s main thread sleeps in a writev to descriptor 2.
bool SleepsWritingStderr(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd;
  return (in >> number >> fd) && number == std::to_string(SYS_writev) &&
         fd == "0x2" && StateOf(pid) == 'S';
}

// The last sequence file is whole: the stop let it finish.
void ExpectLastFileComplete() {
  const int count = CountSequenceFiles();
  ASSERT_GT(count, 0);
  ASSERT_LT(count, 32768) << "the run ended before the signal came";
  EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"),
            ExpectedSequenceFile(count - 1));
}

// The progress line waits in a write to its terminal, whose output is
// suspended (Ctrl-S, tcflow TCOOFF): a write that a caught signal only
// restarts. Each stop signal still ends keyseq-cli, by that signal, and the
// files it wrote are whole.
TEST_F(CliTest, AStopSignalEndsARunWhoseTerminalIsSuspended) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteIdentityKey();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ChildSpec launch = Cli({}, [] {
      ::setsid();
      ::ioctl(STDERR_FILENO, TIOCSCTTY, 0);
    });
    launch.descriptors = {{slave, STDERR_FILENO}};
    launch.environment = {{"TERM", "xterm"}};
    Child cli(launch);
    std::thread reader([master] { ReadToEnd(master); });
    EXPECT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
    ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
    // The next drawing of the line waits.
    const bool waits =
        WaitUntil([&cli] { return SleepsWritingStderr(cli.pid()); }, 10s);
    SendSignal(cli.pid(), signal_number);
    const bool ended = waits && WaitUntil([&] { return cli.Ended(); }, 10s);
    if (!ended) SendSignal(cli.pid(), SIGKILL);
    const Outcome outcome = cli.Wait();
    ::tcflow(slave, TCOON);
    ::close(slave);
    reader.join();
    ::close(master);
    EXPECT_TRUE(waits) << "never waited in the terminal's write";
    EXPECT_TRUE(ended) << "still waiting 10 s after the signal";
    EXPECT_EQ(outcome.signal, signal_number) << "exit " << outcome.exit_code;
    ExpectLastFileComplete();
    RemoveSequenceFiles();
  }
}

// keyseq-cli works in a FUSE view of its folder (bindfs) whose server is
// stopped (SIGSTOP) mid-run: the run's next request waits for an answer
// that does not come, in a wait that only a fatal signal ends. A stop
// signal still ends keyseq-cli, by that signal.
TEST_F(CliTest, AStopSignalEndsARunWhoseFuseServerHangs) {
  if (::access("/usr/bin/bindfs", X_OK) != 0 ||
      ::access("/dev/fuse", R_OK | W_OK) != 0) {
    GTEST_SKIP() << "no bindfs or no /dev/fuse";
  }
  keyseq::testing::PrivateMounts mounts;
  if (!mounts.EnterOwnNamespace()) GTEST_SKIP() << "cannot mount here";
  WriteIdentityKey();
  ::mkdir("view", 0755);
  struct stat folder {};
  ASSERT_EQ(::stat(".", &folder), 0);
  Child server(Program("/usr/bin/bindfs", {"bindfs", "-f", ".", "view"}));
  const bool mounted =
      WaitUntil(
          [&] {
            struct stat view {};
            return server.Ended() ||
                   (::stat("view", &view) == 0 && view.st_dev != folder.st_dev);
          },
          10s) &&
      !server.Ended();
  if (!mounted) GTEST_SKIP() << "bindfs could not mount: " << server.Wait().err;

  Child cli(Cli({"-q", "-C", "view"}));
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  // keyseq-cli is stopped first, which it can be only between requests, so
  // that the server, stopped next, holds none of them: the request that
  // then waits is one the server never took.
  SendSignal(cli.pid(), SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return StateOf(cli.pid()) == 'T'; }, 10s));
  SendSignal(server.pid(), SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return AllThreadsStopped(server.pid()); }, 10s));
  SendSignal(cli.pid(), SIGCONT);
  // Asleep: with no output and the server stopped, only in a request.
  const bool waits = WaitUntil(
      [&] {
        const char state = StateOf(cli.pid());
        return state == 'S' || state == 'D';
      },
      10s);
  SendSignal(cli.pid(), SIGTERM);
  const bool ended = waits && WaitUntil([&] { return cli.Ended(); }, 10s);
  SendSignal(server.pid(), SIGCONT);
  if (!ended) SendSignal(cli.pid(), SIGKILL);
  const Outcome outcome = cli.Wait();
  ::umount2("view", MNT_DETACH);
  server.Wait();
  EXPECT_TRUE(waits) << "never waited on the server";
  EXPECT_TRUE(ended) << "still waiting 10 s after the signal";
  EXPECT_EQ(outcome.signal, SIGTERM) << "exit " << outcome.exit_code;
}

TEST_F(CliTest, AStopSignalBlockedAtTheStartStillStops) {
  WriteIdentityKey();
  Child cli(Cli({}, [] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
  }));
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(cli.pid(), SIGTERM);
  Outcome outcome = cli.Wait();
  EXPECT_EQ(outcome.signal, SIGTERM);
  const int count = CountSequenceFiles();
  ASSERT_LT(count, 32768) << "the run ended before the signal came";
  EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"),
            ExpectedSequenceFile(count - 1));
}

TEST_F(CliTest, AStopSignalIgnoredAtTheStartStaysIgnored) {
  WriteIdentityKey();
  Child cli(Cli({}, [] { ::signal(SIGINT, SIG_IGN); }));
  ASSERT_TRUE(WaitUntil([] { return Exists("5.TXT"); }));
  SendSignal(cli.pid(), SIGINT);
  // The run goes on: many files later it is still running, and SIGTERM,
  // which was not ignored, stops it.
  ASSERT_TRUE(WaitUntil([&] { return Exists("1000.TXT") || cli.Ended(); }));
  ASSERT_TRUE(Exists("1000.TXT")) << "SIGINT stopped the run";
  SendSignal(cli.pid(), SIGTERM);
  Outcome outcome = cli.Wait();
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
    ChildSpec launch = Cli(c.args, [background = c.background] {
      ::setsid();
      ::ioctl(STDERR_FILENO, TIOCSCTTY, 0);
      if (!background) return;
      // A job of its own, not the terminal's foreground: this child forks
      // the job, which goes on to the exec, and ends as the job did.
      const pid_t job = ::fork();
      if (job == 0) {
        ::setpgid(0, 0);
        return;
      }
      int status = 0;
      ::waitpid(job, &status, 0);
      ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                  : WEXITSTATUS(status));
    });
    launch.descriptors = {{slave, STDERR_FILENO}};
    launch.environment = {{"TERM", c.term != nullptr
                                       ? std::optional<std::string>(c.term)
                                       : std::nullopt}};
    Child cli(launch);
    ::close(slave);
    std::string screen;
    std::thread reader([&] { screen = ReadToEnd(master); });
    EXPECT_TRUE(WaitUntil([] { return Exists("2000.TXT"); }));
    std::this_thread::sleep_for(300ms);
    SendSignal(c.background ? OnlyChildOf(cli.pid()) : cli.pid(), SIGTERM);
    const Outcome outcome = cli.Wait();
    reader.join();
    const bool stopped = c.background ? outcome.exit_code == 128 + SIGTERM
                                      : outcome.signal == SIGTERM;
    const bool finished = outcome.exit_code == 0;
    EXPECT_TRUE(stopped || finished)
        << "exit " << outcome.exit_code << ", signal " << outcome.signal;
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
      EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K")
          << "the line was not cleared";
      continue;
    }
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << "an escape sequence";
    // Cleared: the last drawing was overwritten with spaces.
    const std::size_t last_cr = screen.find_last_of('\r', screen.size() - 2);
    EXPECT_EQ(screen.back(), '\r');
    EXPECT_EQ(screen.find_first_not_of(' ', last_cr + 1), screen.size() - 1)
        << screen;
  }
}

}  // namespace
}  // namespace keyseq::cli

// keyseq-cli as a user runs it: a child process in a scratch folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal_host.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "tests/support/scratch_dir.h"

extern char** environ;

namespace keyseq::cli {
namespace {

using keyseq::testing::Exists;
using keyseq::testing::ReadText;
using keyseq::testing::WriteText;

struct Outcome {
  int exit_code = -1;
  std::string err;
  std::string out;
};

// Starts keyseq-cli with `args`, its stdout and stderr going to files.
pid_t Start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = KEYSEQ_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "../out.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "../err.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

Outcome Wait(pid_t pid) {
  Outcome outcome;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  outcome.out = ReadText("../out.log");
  outcome.err = ReadText("../err.log");
  return outcome;
}

Outcome RunCli(const std::vector<std::string>& args = {}) { return Wait(Start(args)); }

// Each test works in folder "work" inside a scratch folder, so that the
// logs stay beside it and out of the files counted.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    ::mkdir("work", 0755);
    ::chdir("work");
  }
  std::string FileText(int n) {
    std::string text;
    int step = 2 * (n / 256) + 1;
    for (int k = 0; k < 256; ++k) text += std::to_string((n % 16 + k * step) % 256) + "\r\n";
    return text;
  }
  int CountSequenceFiles() {
    int count = 0;
    while (Exists(std::to_string(count) + ".TXT")) ++count;
    return count;
  }
  keyseq::testing::ScratchDir scratch_;
};

TEST_F(CliTest, AFullRunWritesAllFilesQuietly) {
  WriteText("KEY.TXT", keyseq::testing::IdentityKeyText());
  Outcome outcome = RunCli();
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.err, "");  // no progress line when stderr is no terminal
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(CountSequenceFiles(), 32768);
  EXPECT_FALSE(Exists("32768.TXT"));
  for (int n : {0, 1, 15, 256, 273, 4095, 32767}) {
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), FileText(n)) << n;
  }
}

TEST_F(CliTest, WorksInTheFolderItIsGiven) {
  ::chdir("..");
  ::mkdir("other", 0755);
  WriteText("other/KEY.TXT", std::string(256 * 3, '\n'));  // 256 empty lines: fails
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", "other"}, {"--directory", "other"},
        {"--directory=other"}}) {
    Outcome outcome = RunCli(args);
    EXPECT_EQ(outcome.err, "keyseq-cli: KEY.TXT:1: '' is not a valid integer value.\n");
    EXPECT_EQ(outcome.exit_code, 1);
  }
  Outcome missing = RunCli({"-C", "nowhere"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("keyseq-cli: cannot change to folder nowhere"), std::string::npos);
}

struct FailureCase {
  const char* what;
  void (*arrange)();
  std::string err;
  int complete_files;  // 0.TXT to this - 1 must be complete, nothing after
};

class CliFailureTest : public CliTest,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, PrintsOneLineAndStops) {
  const FailureCase& c = GetParam();
  c.arrange();
  Outcome outcome = RunCli();
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, c.err);
  for (int n = 0; n < c.complete_files; ++n) {
    EXPECT_EQ(ReadText(std::to_string(n) + ".TXT"), FileText(n)) << n;
  }
  EXPECT_FALSE(Exists(std::to_string(c.complete_files + 1) + ".TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingKey", [] {}, "keyseq-cli: Cannot open file KEY.TXT.\n", 0},
        FailureCase{"KeyIsADirectory", [] { ::mkdir("KEY.TXT", 0755); },
                    "keyseq-cli: Cannot open file KEY.TXT.\n", 0},
        FailureCase{"TrailingBlank",
                    [] {
                      std::string key = keyseq::testing::IdentityKeyText();
                      key.replace(key.find("\r\n17\r\n") + 2, 2, "42 ");
                      WriteText("KEY.TXT", key);
                    },
                    "keyseq-cli: KEY.TXT:18: '42 ' is not a valid integer value.\n", 0},
        FailureCase{"EndlessKey", [] { ::symlink("/dev/zero", "KEY.TXT"); },
                    "keyseq-cli: Text exceeds memo capacity.\n", 0},
        FailureCase{"OutputIsADirectory",
                    [] {
                      WriteText("KEY.TXT", keyseq::testing::IdentityKeyText());
                      ::mkdir("5.TXT", 0755);
                    },
                    "keyseq-cli: Cannot create file 5.TXT.\n", 5},
        FailureCase{"DiskFull",
                    [] {
                      WriteText("KEY.TXT", keyseq::testing::IdentityKeyText());
                      ::symlink("/dev/full", "3.TXT");
                    },
                    "keyseq-cli: Stream write error.\n", 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CliTest, StopSignalsEndTheRunAfterTheCurrentFile) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    WriteText("KEY.TXT", keyseq::testing::IdentityKeyText());
    pid_t pid = Start({});
    while (!Exists("5.TXT")) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, signal_number);
    Outcome outcome = Wait(pid);
    EXPECT_EQ(outcome.exit_code, 128 + signal_number);
    EXPECT_EQ(outcome.err, "");
    int count = CountSequenceFiles();
    ASSERT_LT(count, 32768) << "the run ended before the signal came";
    EXPECT_EQ(ReadText(std::to_string(count - 1) + ".TXT"), FileText(count - 1));
    for (int n = 0; n < count + 2; ++n) ::unlink((std::to_string(n) + ".TXT").c_str());
  }
}

TEST_F(CliTest, ShowsProgressOnATerminalAndClearsIt) {
  WriteText("KEY.TXT", keyseq::testing::IdentityKeyText());
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, 2);
    ::execl(KEYSEQ_CLI_PATH, KEYSEQ_CLI_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  std::string screen;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(master, buffer, sizeof buffer)) > 0) screen.append(buffer, n);
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(screen.find(" of 32768 files, "), std::string::npos) << screen;
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K") << "the line was not cleared";
}

TEST(CliOptionsTest, RefusesAnythingElse) {
  struct Case {
    std::vector<const char*> argv;
    Options::Action action;
    std::string directory;
  };
  const Case cases[] = {
      {{"k"}, Options::Action::kRun, ""},
      {{"k", "-C", "d"}, Options::Action::kRun, "d"},
      {{"k", "-Cd"}, Options::Action::kRun, "d"},
      {{"k", "--directory", "d"}, Options::Action::kRun, "d"},
      {{"k", "--directory=d"}, Options::Action::kRun, "d"},
      {{"k", "--help"}, Options::Action::kHelp, ""},
      {{"k", "--version"}, Options::Action::kVersion, ""},
      {{"k", "-C"}, Options::Action::kUsageError, ""},
      {{"k", "--directory="}, Options::Action::kUsageError, ""},
      {{"k", "-C", "a", "-C", "b"}, Options::Action::kUsageError, ""},
      {{"k", "KEY.TXT"}, Options::Action::kUsageError, ""},
      {{"k", "-x"}, Options::Action::kUsageError, ""},
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(options.action, c.action) << c.argv.back();
    EXPECT_EQ(options.directory, c.directory) << c.argv.back();
  }
}

TEST_F(CliTest, AnswersHelpVersionAndUsageErrors) {
  Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: keyseq-cli", 0), 0u);
  Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("keyseq-cli ", 0), 0u);
  Outcome usage = RunCli({"--frobnicate"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_EQ(usage.err.rfind("keyseq-cli: unknown argument '--frobnicate'\n", 0), 0u);
  EXPECT_FALSE(Exists("0.TXT"));
}

TEST(ErrorLineTest, PointsAtTheKeyLineOnlyForConversionErrors) {
  EXPECT_EQ(ErrorLine(KeyLineError("x", 255)),
            "keyseq-cli: KEY.TXT:256: 'x' is not a valid integer value.");
  EXPECT_EQ(ErrorLine(CreateError("12.TXT")), "keyseq-cli: Cannot create file 12.TXT.");
}

TEST(ProgressFormatTest, ShowsDoneRateAndTimeLeft) {
  using std::chrono::seconds;
  EXPECT_EQ(ProgressLine::Format(0, 32768, seconds(0)), "0 of 32768 files");
  EXPECT_EQ(ProgressLine::Format(1000, 32768, seconds(2)),
            "1000 of 32768 files, 500 files/s, 1:04 left");
}

}  // namespace
}  // namespace keyseq::cli

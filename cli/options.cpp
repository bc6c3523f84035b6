#include "cli/options.h"

#include <getopt.h>

#include <string_view>
#include <vector>

#ifdef _WIN32
#include "cli/getopt_words_win32.h"
#endif

#ifndef KEYSEQ_VERSION
#define KEYSEQ_VERSION "unknown"
#endif

namespace keyseq::cli {

namespace {

// --version has no short form; its code lies beyond every character.
constexpr int kVersionOption = 256;

Options UsageError(std::string problem) {
  Options options;
  options.action = Options::Action::kUsageError;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  static const option kLongOptions[] = {
      {"directory", required_argument, nullptr, 'C'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program by argv[0] in its messages and reorders
  // the pointers, so it works on a copy that starts with our own name.
  static char program_name[] = "keyseq-cli";
  std::vector<char*> args{program_name};
  for (int i = 1; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  const int count = static_cast<int>(args.size()) - 1;

  Options options;
  bool have_directory = false;
#ifdef _WIN32
  // "/?" asks a Windows program for its help, wherever it stands before
  // "--".
  for (int i = 1; i < count && std::string_view(args[i]) != "--"; ++i) {
    if (std::string_view(args[i]) == "/?") {
      options.action = Options::Action::kHelp;
      return options;
    }
  }
#endif
  optind = 0;  // a fresh scan, also for a second call
#ifdef _WIN32
  opterr = 0;  // the words are glibc's, below
#else
  opterr = 1;
#endif
  int code;
  while ((code = getopt_long(count, args.data(), "C:qh", kLongOptions, nullptr)) != -1) {
    switch (code) {
      case 'C':
        if (*optarg == '\0') return UsageError("the folder name is empty");
        if (have_directory) return UsageError("only one folder may be given");
        options.directory = optarg;
        have_directory = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'h':
        options.action = Options::Action::kHelp;
        return options;
      case kVersionOption:
        options.action = Options::Action::kVersion;
        return options;
      default:
#ifdef _WIN32
        return UsageError(GetoptProblem(args.data(), count, "C:qh", kLongOptions));
#else
        return UsageError("");
#endif
    }
  }
  if (optind < count) {
    return UsageError(std::string("extra operand '") + args[optind] + "'");
  }
  return options;
}

std::string HelpText() {
  return "Usage: keyseq-cli [OPTION]...\n"
         "Write the sequence files 0.TXT to 32767.TXT from the key table KEY.TXT.\n"
         "\n"
         "Reads KEY.TXT in the current folder, or in DIR: its first 256 lines,\n"
         "one integer each (decimal, or hexadecimal after $, x or 0x). Writes\n"
         "beside it the 32768 sequence files 0.TXT to 32767.TXT, each the table\n"
         "reordered from a start position with an odd stride, 256 lines ending\n"
         "in CR LF; files of those names are replaced. On a terminal, a progress\n"
         "line on standard error shows the files done, the rate and the time left.\n"
         "\n"
         "Options:\n"
         "  -C, --directory=DIR  work in DIR instead of the current folder\n"
         "  -q, --quiet          show no progress line\n"
#ifdef _WIN32
         "  -h, --help, /?       show this help and exit\n"
#else
         "  -h, --help           show this help and exit\n"
#endif
         "      --version        show the version and exit\n"
         "\n"
         "Long options may be abbreviated, as in --dir=DIR; '--' ends the options.\n"
         "keyseq-cli takes no other arguments.\n"
         "\n"
         "Stopping:\n"
#ifdef _WIN32
         "Ctrl+C and Ctrl+Break stop the run once the file being built is\n"
         "written; keyseq-cli then ends as a program ended by Ctrl+C does, so\n"
         "that a calling batch file or script sees the interruption.\n"
#else
         "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run once the file being\n"
         "built is written; keyseq-cli then ends by that signal, so that a\n"
         "calling shell or script stops too. A stop signal that was ignored when\n"
         "keyseq-cli started (nohup, a background job) stays ignored.\n"
#endif
         "\n"
         "Errors:\n"
         "An error ends the run with one line on standard error, the system's\n"
         "reason after the message where there is one, for example\n"
#ifdef _WIN32
         "  keyseq-cli: Cannot open file KEY.TXT: The system cannot find the file specified.\n"
#else
         "  keyseq-cli: Cannot open file KEY.TXT: No such file or directory.\n"
#endif
         "  keyseq-cli: KEY.TXT:18: '42 ' is not a valid integer value.\n"
         "The files before the failing one are complete. What the locale does not\n"
         "print in a key line is shown as \\t, \\n, \\r or \\xHH (ESC as \\x1b), a\n"
         "backslash as \\\\; other characters as read.\n"
         "\n"
         "Exit status:\n"
         "  0  all 32768 files are written\n"
         "  1  an error, or standard output cannot take --help or --version\n"
         "  2  a usage error\n"
#ifdef _WIN32
         "  0xC000013A  stopped by Ctrl+C or Ctrl+Break (cmd shows -1073741510)\n";
#else
         "Stopped by a signal, keyseq-cli dies of it; a shell shows 128 plus its\n"
         "number: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.\n";
#endif
}

std::string VersionText() {
  return "keyseq-cli " KEYSEQ_VERSION "\n";
}

}  // namespace keyseq::cli

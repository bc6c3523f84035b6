#include "cli/options.h"

#include <getopt.h>

#include <string>
#include <vector>

#include "cli/getopt_words.h"
#include "cli/help_words.h"
#include "platform/version_text.h"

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
  for (int i = 1; i < count && std::string(args[i]) != "--"; ++i) {
    if (IsSystemHelpRequest(args[i])) {
      options.action = Options::Action::kHelp;
      return options;
    }
  }
  optind = 0;  // a fresh scan, also for a second call
  GetoptReports reports;
  int code;
  while ((code = getopt_long(count, args.data(), "C:qh", kLongOptions,
                             nullptr)) != -1) {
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
        return UsageError(
            reports.Problem(args.data(), count, "C:qh", kLongOptions));
    }
  }
  if (optind < count) {
    return UsageError(std::string("extra operand '") + args[optind] + "'");
  }
  return options;
}

std::string HelpText() {
  return "Usage: keyseq-cli [OPTION]...\n"
         "Write the sequence files 0.TXT to 32767.TXT from the key table "
         "KEY.TXT.\n"
         "\n"
         "Reads KEY.TXT in the current folder, or in DIR: its first 256 "
         "lines,\n"
         "one integer each (decimal, or hexadecimal after $, x or 0x). Writes\n"
         "beside it the 32768 sequence files 0.TXT to 32767.TXT, each the "
         "table\n"
         "reordered from a start position with an odd stride, 256 lines "
         "ending\n"
         "in CR LF; files of those names are replaced. On a terminal, a "
         "progress\n"
         "line on standard error shows the files done, the rate and the time "
         "left.\n"
         "\n"
         "Options:\n"
         "  -C, --directory=DIR  work in DIR instead of the current folder\n"
         "  -q, --quiet          show no progress line\n" +
         std::string(HelpOptionLine()) +
         "      --version        show the version and exit\n"
         "\n"
         "Long options may be abbreviated, as in --dir=DIR; '--' ends the "
         "options.\n"
         "keyseq-cli takes no other arguments.\n"
         "\n"
         "Stopping:\n" +
         std::string(StopHelp()) +
         "\n"
         "Errors:\n"
         "An error ends the run with one line on standard error, the system's\n"
         "reason after the message where there is one, for example\n"
         "  keyseq-cli: Cannot open file KEY.TXT: " +
         std::string(MissingFileCause()) +
         ".\n"
         "  keyseq-cli: KEY.TXT:18: '42 ' is not a valid integer value.\n"
         "The files before the failing one are complete. What the locale does "
         "not\n"
         "print in a key line, and the format characters that would hide or\n"
         "reorder text (such as U+200B and U+202E), are shown as \\t, \\n, \\r "
         "or\n"
         "\\xHH (ESC as \\x1b), a backslash as \\\\; other characters as "
         "read.\n"
         "\n"
         "Exit status:\n"
         "  0  all 32768 files are written\n"
         "  1  an error, or standard output cannot take --help or --version\n"
         "  2  a usage error\n" +
         std::string(StoppedStatusHelp());
}

std::string VersionText() { return keyseq::VersionText("keyseq-cli"); }

}  // namespace keyseq::cli

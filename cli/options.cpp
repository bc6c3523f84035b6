#include "cli/options.h"

#include <string_view>

namespace keyseq::cli {

namespace {

Options UsageError(std::string problem) {
  Options options;
  options.action = Options::Action::kUsageError;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  bool have_directory = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::kHelp;
      return options;
    }
    if (arg == "--version") {
      options.action = Options::Action::kVersion;
      return options;
    }
    if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a folder");
      value = argv[++i];
    } else if (arg.substr(0, 12) == "--directory=") {
      value = arg.substr(12);
    } else if (arg.size() > 2 && arg.substr(0, 2) == "-C") {
      value = arg.substr(2);
    } else {
      return UsageError("unknown argument '" + std::string(arg) + "'");
    }
    if (value.empty()) return UsageError("the folder name is empty");
    if (have_directory) return UsageError("only one folder may be given");
    options.directory = std::string(value);
    have_directory = true;
  }
  return options;
}

std::string HelpText() {
  return "Usage: keyseq-cli [-C DIR | --directory DIR]\n"
         "\n"
         "Reads the key table KEY.TXT (256 integers, one per line) in the\n"
         "current folder, or in DIR, and writes the sequence files 0.TXT to\n"
         "32767.TXT beside it, each the table reordered from a start position\n"
         "with an odd stride.\n"
         "\n"
         "  -C, --directory DIR  work in DIR instead of the current folder\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Ctrl-C (SIGINT) or SIGTERM stops the run once the file being built\n"
         "has been written.\n"
         "\n"
         "Exit status: 0 when all files are written, 1 on an error, 2 on a\n"
         "usage error, 130 or 143 when stopped by SIGINT or SIGTERM.\n";
}

}  // namespace keyseq::cli

#include "ui/app/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/version_text.h"

namespace keyseq::ui {

namespace {

constexpr const char* kName = "keyseq";

constexpr const char* kHelp =
    "Usage: keyseq [FOLDER | FILE]\n"
    "\n"
    "Opens keyseq's window. START reads the key table KEY.TXT (256\n"
    "integers, one per line) in the working folder and writes the sequence\n"
    "files 0.TXT to 32767.TXT beside it; STOP ends the run once the file\n"
    "being built is written; an error ends the run in a message box.\n"
    "\n"
    "With FOLDER, keyseq works in FOLDER; with FILE, in the folder that\n"
    "holds FILE. Without either, in the current folder.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the window is closed, 1 when the folder cannot be\n"
    "entered or there is no display, 2 on a usage error.\n";

// Writes `text` to stdout; on failure says so on stderr. Returns the exit
// status.
int PrintOut(const std::string& text) {
  // A reader that went away makes the write fail with EPIPE, reported like
  // any other failure, instead of ending the process; it ends right after.
  ::signal(SIGPIPE, SIG_IGN);
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "%s: Cannot write to standard output: %s.\n", kName,
               std::strerror(errno));
  return 1;
}

int Fail(const std::string& message, int error_number) {
  std::fprintf(stderr, "%s: %s: %s.\n", kName, message.c_str(),
               std::strerror(error_number));
  return 1;
}

// Enters `path`, or the folder that holds it when it is not a folder.
// Returns 0, or 1 after saying why not.
int EnterFolderOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    return Fail("Cannot open " + path, errno);
  }
  std::string folder = path;
  if (!S_ISDIR(status.st_mode)) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return 0;  // in the current folder
    folder = slash == 0 ? "/" : path.substr(0, slash);
  }
  if (::chdir(folder.c_str()) != 0) {
    return Fail("Cannot change to folder " + folder, errno);
  }
  return 0;
}

}  // namespace

std::optional<int> TakeCommandLine(int argc, char** argv) {
  // getopt names the program by argv[0] in its messages: keyseq, as
  // installed, whatever path started it.
  std::vector<char*> args(argv, argv + argc);
  std::string name = kName;
  if (args.empty()) args.push_back(nullptr);
  args[0] = name.data();
  args.push_back(nullptr);
  enum { kVersion = 1 };
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  optind = 1;
  for (;;) {
    const int option = ::getopt_long(int(args.size()) - 1, args.data(), "h",
                                     kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        return PrintOut(kHelp);
      case kVersion:
        return PrintOut(VersionText(kName));
      default:  // getopt has said what is wrong
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kName);
        return 2;
    }
  }
  const int operands = int(args.size()) - 1 - optind;
  if (operands > 1) {
    std::fprintf(stderr, "%s: only one folder or file may be given\n", kName);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kName);
    return 2;
  }
  if (operands == 1) {
    if (const int status = EnterFolderOf(args[optind])) return status;
  }
  return std::nullopt;
}

}  // namespace keyseq::ui

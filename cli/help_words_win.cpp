#include "cli/help_words.h"

namespace keyseq::cli {

bool IsSystemHelpRequest(std::string_view arg) { return arg == "/?"; }

std::string_view HelpOptionLine() {
  return "  -h, --help, /?       show this help and exit\n";
}

// Windows' words for ERROR_FILE_NOT_FOUND.
std::string_view MissingFileCause() {
  return "The system cannot find the file specified";
}

std::string_view StopHelp() {
  return "Ctrl+C and Ctrl+Break stop the run once the file being built is\n"
         "written; keyseq-cli then ends as a program ended by Ctrl+C does, so\n"
         "that a calling batch file or script sees the interruption.\n";
}

std::string_view StoppedStatusHelp() {
  return "  0xC000013A  stopped by Ctrl+C or Ctrl+Break (cmd shows "
         "-1073741510)\n";
}

}  // namespace keyseq::cli

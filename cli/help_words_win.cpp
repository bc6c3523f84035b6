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

}  // namespace keyseq::cli

#include "cli/help_words.h"

namespace keyseq::cli {

bool IsSystemHelpRequest(std::string_view /*arg*/) { return false; }

std::string_view HelpOptionLine() {
  return "  -h, --help           show this help and exit\n";
}

std::string_view MissingFileCause() { return "No such file or directory"; }

}  // namespace keyseq::cli

#include "cli/help_words.h"

namespace keyseq::cli {

bool IsSystemHelpRequest(std::string_view /*arg*/) { return false; }

std::string_view HelpOptionLine() {
  return "  -h, --help           show this help and exit\n";
}

std::string_view MissingFileCause() { return "No such file or directory"; }

std::string_view StopHelp() {
  return "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run once the file "
         "being\n"
         "built is written; keyseq-cli then ends by that signal, so that a\n"
         "calling shell or script stops too. A run that cannot get there "
         "within\n"
         "half a second (a file or terminal that does not answer) ends by the\n"
         "signal then; a second signal ends it at once. A stop signal that "
         "was\n"
         "ignored when keyseq-cli started (nohup, a background job) stays "
         "ignored.\n";
}

std::string_view StoppedStatusHelp() {
  return "Stopped by a signal, keyseq-cli dies of it; a shell shows 128 plus "
         "its\n"
         "number: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.\n";
}

}  // namespace keyseq::cli

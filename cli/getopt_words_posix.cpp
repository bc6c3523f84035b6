#include "cli/getopt_words.h"

namespace keyseq::cli {

void PrepareGetoptReports() { opterr = 1; }

std::string GetoptProblem(char* const* /*args*/, int /*count*/,
                          const char* /*option_string*/,
                          const option* /*long_options*/) {
  return {};
}

}  // namespace keyseq::cli

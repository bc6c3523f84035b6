#include "cli/getopt_words.h"

#include <getopt.h>

#include <cstring>

namespace keyseq::cli {

namespace {

// The long option whose value is `value`, or null.
const option* LongOptionOf(const option* long_options, int value) {
  for (const option* o = long_options; o->name != nullptr; ++o) {
    if (o->flag == nullptr && o->val == value) return o;
  }
  return nullptr;
}

}  // namespace

GetoptReports::GetoptReports() {
  opterr = 0;  // the words are glibc's, from Problem
}

GetoptReports::~GetoptReports() = default;

std::string GetoptReports::Problem(char* const* args, int count,
                                   const char* option_string,
                                   const option* long_options) {
  // The element that failed, for a long option: getopt_long has stepped
  // past it.
  const char* element = optind >= 1 && optind <= count ? args[optind - 1] : "";
  const bool long_form = std::strncmp(element, "--", 2) == 0;
  if (long_form && optopt == 0) {
    return std::string("unrecognized option '") + element + "'";
  }
  if (long_form) {
    const option* found = LongOptionOf(long_options, optopt);
    const std::string name = found != nullptr ? found->name : element + 2;
    if (found != nullptr && found->has_arg == required_argument) {
      return "option '--" + name + "' requires an argument";
    }
    return "option '--" + name + "' doesn't allow an argument";
  }
  const char* known =
      optopt > 0 && optopt < 256 ? std::strchr(option_string, optopt) : nullptr;
  if (known != nullptr && known[1] == ':') {
    return std::string("option requires an argument -- '") +
           static_cast<char>(optopt) + "'";
  }
  return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

}  // namespace keyseq::cli

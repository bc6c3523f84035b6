#include "cli/getopt_words.h"

#include <cstdlib>
#include <string_view>

namespace keyseq::cli {

// glibc's getopt_long writes its reports through the stream that `stderr`
// names when it writes, so pointing `stderr` at a memory stream for the
// scan catches them. Where no memory stream can be had, getopt_long is
// kept quiet instead.
GetoptReports::GetoptReports() : stream_(::open_memstream(&text_, &size_)) {
  opterr = stream_ != nullptr ? 1 : 0;
  if (stream_ == nullptr) return;
  saved_stderr_ = stderr;
  stderr = stream_;
}

GetoptReports::~GetoptReports() {
  if (stream_ != nullptr) {
    stderr = saved_stderr_;
    std::fclose(stream_);
  }
  std::free(text_);
}

std::string GetoptReports::Problem(char* const* /*args*/, int /*count*/,
                                   const char* /*option_string*/,
                                   const option* /*long_options*/) {
  if (stream_ != nullptr) std::fflush(stream_);
  std::string_view said(text_ != nullptr ? text_ : "", size_);
  constexpr std::string_view kName = "keyseq-cli: ";
  if (said.substr(0, kName.size()) == kName) said.remove_prefix(kName.size());
  if (!said.empty() && said.back() == '\n') said.remove_suffix(1);
  return said.empty() ? "invalid option" : std::string(said);
}

}  // namespace keyseq::cli

// keyseq-cli's entry on Windows: the command line is taken in its wide form
// and passed on in UTF-8, so that a folder of any name reaches the run.

#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "platform/text_win.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(keyseq::Utf8FromWide(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  pointers.push_back(nullptr);
  // A closed standard output is a failed write on Windows, reported as such.
  return keyseq::cli::RunCli(argc, pointers.data(), false);
}

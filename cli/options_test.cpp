#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyseq::cli {
namespace {

TEST(CliOptionsTest, ReadsEveryFormOfTheOptions) {
  struct Case {
    std::vector<const char*> argv;
    Options::Action action;
    std::string directory;
    bool quiet;
  };
  const Case cases[] = {
      {{"k"}, Options::Action::kRun, "", false},
      {{"k", "-C", "d"}, Options::Action::kRun, "d", false},
      {{"k", "-Cd"}, Options::Action::kRun, "d", false},
      {{"k", "--directory", "d"}, Options::Action::kRun, "d", false},
      {{"k", "--directory=d"}, Options::Action::kRun, "d", false},
      {{"k", "--dir=d", "-q"}, Options::Action::kRun, "d", true},
      {{"k", "--quiet", "--"}, Options::Action::kRun, "", true},
      {{"k", "-qC", "d"}, Options::Action::kRun, "d", true},
      {{"k", "-h"}, Options::Action::kHelp, "", false},
      {{"k", "--he"}, Options::Action::kHelp, "", false},
      {{"k", "--version"}, Options::Action::kVersion, "", false},
      {{"k", "-q", "KEY.TXT"}, Options::Action::kUsageError, "", false},
  };
  for (const Case& c : cases) {
    Options options =
        ParseOptions(static_cast<int>(c.argv.size()), c.argv.data());
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.directory, c.directory);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

}  // namespace
}  // namespace keyseq::cli

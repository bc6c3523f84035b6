#include "cli/run_cli.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  if (!keyseq::OpenClosedStandardDescriptors()) return 1;
  return keyseq::cli::RunCli(argc, argv);
}

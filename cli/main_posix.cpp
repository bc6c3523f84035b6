#include "cli/run_cli.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  unsigned closed = 0;
  if (!keyseq::OpenClosedStandardDescriptors(&closed)) return 1;
  return keyseq::cli::RunCli(argc, argv, (closed & (1u << 1)) != 0);
}

#include "cli/terminal_host.h"

int main(int argc, char** argv) { return keyseq::cli::RunCli(argc, argv); }

#ifndef KEYSEQ_CLI_RUN_CLI_H_
#define KEYSEQ_CLI_RUN_CLI_H_

namespace keyseq::cli {

/// keyseq-cli itself: reads the options, answers --help and --version or
/// runs in the folder asked for, and returns the exit status: 0 when every
/// file is written, 1 on an error (its line on stderr), 2 on a usage error.
/// A run stopped by a stop signal does not return: the process ends by that
/// signal once the file being built is written.
int RunCli(int argc, const char* const* argv);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_RUN_CLI_H_

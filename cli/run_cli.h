#ifndef KEYSEQ_CLI_RUN_CLI_H_
#define KEYSEQ_CLI_RUN_CLI_H_

// keyseq-cli itself: the options read and answered, or the run.

namespace keyseq::cli {

/// keyseq-cli itself: reads the options, answers --help and --version or
/// runs in the folder asked for, and returns the exit status: 0 when every
/// file is written, 1 on an error (its line on stderr), 2 on a usage error.
/// A run stopped by a stop signal does not return: the process ends by that
/// signal once the file being built is written. `stdout_was_closed` tells
/// that standard output was closed when the process started (and now
/// leads nowhere): an answer to --help or --version then cannot be given.
int RunCli(int argc, const char* const* argv, bool stdout_was_closed = false);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_RUN_CLI_H_

#ifndef KEYSEQ_CLI_ERROR_LINE_H_
#define KEYSEQ_CLI_ERROR_LINE_H_

#include <exception>
#include <string_view>

namespace keyseq::cli {

/// Writes the line a terminal shows for a failure:
/// "keyseq-cli: ", `message`, ": " and `cause` when there is a cause, the
/// full stop that WithFullStop adds after the last of them, and a newline.
/// Control bytes in the message and the cause are escaped as
/// DescriptorWriter::AddEscaped does. Nothing is copied, so a message of
/// any length is written in the memory of a short one. Returns false when
/// the line could not be written (errno tells why).
bool WriteErrorLine(int fd, std::string_view message,
                    std::string_view cause = {});

/// The same for an error that ended the run: a keyseq::Error shows its
/// message and its cause, a KeyLineError puts "KEY.TXT:N: " (N counted from
/// 1) before them, and any other exception shows its own text.
bool WriteErrorLine(int fd, const std::exception& error);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_ERROR_LINE_H_

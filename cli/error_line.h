#ifndef KEYSEQ_CLI_ERROR_LINE_H_
#define KEYSEQ_CLI_ERROR_LINE_H_

#include <exception>
#include <string_view>

#include "platform/line_buffer.h"

namespace keyseq::cli {

/// Writes the line a terminal shows for a failure:
/// "keyseq-cli: ", `message`, ": " and `cause` when there is a cause, one
/// full stop (none is added after a last character that is one already),
/// and a newline. What the terminal would not print in the message and the
/// cause is escaped as DescriptorWriter::AddEscaped does. Nothing is
/// copied, so a message of any length is written in the memory of a short
/// one. Returns false when the line could not be written (errno tells why).
bool WriteErrorLine(int fd, std::string_view message,
                    std::string_view cause = {});

/// The same for an error that ended the run: a keyseq::Error shows its
/// message and its cause, a KeyLineError puts "KEY.TXT:N: " (N counted from
/// 1) before them, and any other exception shows its own text. A
/// KeyLineError's line is shown whole from `key_lines`, the buffer the key
/// file was loaded into, when given and still holding that line; the
/// error's message keeps only the start of a long one.
bool WriteErrorLine(int fd, const std::exception& error,
                    const LineBuffer* key_lines = nullptr);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_ERROR_LINE_H_

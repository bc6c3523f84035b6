#ifndef KEYSEQ_CLI_ERROR_LINE_H_
#define KEYSEQ_CLI_ERROR_LINE_H_

// keyseq-cli's error line: the line on stderr for a failure.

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
/// KeyLineError names a cause of its own after the message where the key
/// file's first bytes (from `key_lines`, or else those of its first line)
/// show an encoding that a text editor saved it in: "the file begins with a
/// UTF-8 byte order mark", or "the file is UTF-16 text" (a byte order mark
/// FF FE or FE FF, or a NUL in every other byte). A
/// KeyLineError's line is shown whole from `key_lines`, the buffer the key
/// file was loaded into, when given and still holding that line; the
/// error's message keeps only the start of a long one.
bool WriteErrorLine(int fd, const std::exception& error,
                    const LineBuffer* key_lines = nullptr);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_ERROR_LINE_H_

#ifndef KEYSEQ_PLATFORM_VERSION_TEXT_H_
#define KEYSEQ_PLATFORM_VERSION_TEXT_H_

// The text of every keyseq program's --version.

#include <string>
#include <string_view>

namespace keyseq {

/// The answer to --version of every keyseq program, on every system, in
/// the form of the GNU coding standards: the program's name, the package's
/// in parentheses where it differs, and the version; the copyright line of
/// LICENSE; the licence and what it gives. Lines end in LF; a front end
/// that needs other ends converts them.
///
///   keyseq-cli (keyseq) 1.0.0
///   Copyright (C) 2026 the keyseq authors
///   License MIT: <https://spdx.org/licenses/MIT.html>.
///   ...
std::string VersionText(std::string_view program);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_VERSION_TEXT_H_

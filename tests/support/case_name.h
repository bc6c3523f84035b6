#ifndef KEYSEQ_TESTS_SUPPORT_CASE_NAME_H_
#define KEYSEQ_TESTS_SUPPORT_CASE_NAME_H_

// Test support: a case's name for ctest -R, made from its text.

#include <string>
#include <string_view>

namespace keyseq::testing {

/// A test name for a case given by `text`, readable and typeable in
/// `ctest -R`: letters and digits stay, every other byte becomes a word
/// ("Plus", "Minus", "Dollar", "Blank", "Tab", "CR", "LF", "NUL", or "x" and
/// two hex digits), parts joined by '_'. Empty text is "Empty".
std::string CaseName(std::string_view text);

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_CASE_NAME_H_

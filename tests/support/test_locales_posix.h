#ifndef KEYSEQ_TESTS_SUPPORT_TEST_LOCALES_POSIX_H_
#define KEYSEQ_TESTS_SUPPORT_TEST_LOCALES_POSIX_H_

// Test support: the locales a test needs, installed or made with localedef.

#include <initializer_list>
#include <string>

namespace keyseq::testing {

/// Finds locales of a character set for a test: an installed one, or else
/// one made for the test. The locales it makes share one scratch folder,
/// which LOCPATH names from the first one made on; when the TestLocales
/// goes, LOCPATH is unset and the folder removed.
class TestLocales {
 public:
  TestLocales() = default;
  ~TestLocales();
  TestLocales(const TestLocales&) = delete;
  TestLocales& operator=(const TestLocales&) = delete;

  /// The first of `names` that is installed with the character set
  /// `codeset` (as nl_langinfo(CODESET) names it); else a locale
  /// `made_name`, made from en_US in `codeset` by localedef; "" where
  /// neither can be had. LC_CTYPE is left as it was.
  std::string Find(std::initializer_list<const char*> names,
                   const char* codeset, const std::string& made_name);

 private:
  std::string folder_;
};

}  // namespace keyseq::testing

#endif  // KEYSEQ_TESTS_SUPPORT_TEST_LOCALES_POSIX_H_

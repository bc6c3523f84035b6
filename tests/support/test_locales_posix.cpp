#include "tests/support/test_locales_posix.h"

#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace keyseq::testing {

namespace {

// Whether the locale `name` can be set and its character set is `codeset`.
bool Has(const char* name, const char* codeset) {
  const std::string old = std::setlocale(LC_CTYPE, nullptr);
  const bool has = std::setlocale(LC_CTYPE, name) != nullptr &&
                   std::string(nl_langinfo(CODESET)) == codeset;
  std::setlocale(LC_CTYPE, old.c_str());
  return has;
}

}  // namespace

TestLocales::~TestLocales() {
  if (folder_.empty()) return;
  ::unsetenv("LOCPATH");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TestLocales::Find(std::initializer_list<const char*> names,
                              const char* codeset,
                              const std::string& made_name) {
  for (const char* name : names) {
    if (Has(name, codeset)) return name;
  }
  if (folder_.empty()) {
    char folder[] = "/tmp/keyseq-locale-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return "";
    folder_ = folder;
    ::setenv("LOCPATH", folder, 1);
  }
  const std::string command = std::string("localedef -i en_US -f ") + codeset +
                              " '" + folder_ + "/" + made_name +
                              "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && Has(made_name.c_str(), codeset)
             ? made_name
             : "";
}

}  // namespace keyseq::testing

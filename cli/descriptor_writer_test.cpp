// The bytes a DescriptorWriter sends: what the locale prints as it is, the
// rest escaped; many pieces in one line; a failed write and its cause.

#include "cli/descriptor_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "tests/support/pipe_text.h"

namespace keyseq::cli {
namespace {

using keyseq::testing::WrittenToPipe;

// The locales a terminal may be in: C (ASCII), C.UTF-8, and Latin-1 (ISO
// 8859-1), which is made for the test with localedef where none is
// installed.
class CliEscapeTest : public ::testing::Test {
 protected:
  // Sets latin1_ to the first installed name that passes HasLatin1 and has localedef build a
  // locale only when none does. If that fails too, latin1_ stays empty and the test leaves its
  // Latin-1 column out.
  static void SetUpTestSuite() {
    for (const char* name : {"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "en_US"}) {
      if (HasLatin1(name)) {
        latin1_ = name;
        return;
      }
    }
    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char folder[] = "/tmp/keyseq-locale-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    locale_folder_ = folder;
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + locale_folder_ +
                                "/latin1' >/dev/null 2>&1";
    ::setenv("LOCPATH", folder, 1);
    // LOCPATH has to be set by now, since setlocale looks there for the name "latin1".
    if (std::system(command.c_str()) == 0 && HasLatin1("latin1")) latin1_ = "latin1";
  }
  static void TearDownTestSuite() {
    std::setlocale(LC_CTYPE, "C");
    ::unsetenv("LOCPATH");
    // The name is empty when an installed locale served or no folder was made; there is nothing to
    // remove then.
    if (!locale_folder_.empty()) std::filesystem::remove_all(locale_folder_);
  }
  static bool HasLatin1(const char* name) {
    // The codeset is compared too, because a bare name such as en_US does not tell its encoding.
    // nl_langinfo answers for the current locale, so setlocale must come first.
    const bool has = std::setlocale(LC_CTYPE, name) != nullptr &&
                     std::string(nl_langinfo(CODESET)) == "ISO-8859-1";
    std::setlocale(LC_CTYPE, "C");
    return has;
  }
  static std::string Escaped(const std::string& text) {
    return WrittenToPipe([&](int fd) { return DescriptorWriter(fd).AddEscaped(text).Finish(); });
  }
  static inline std::string latin1_;
  static inline std::string locale_folder_;
};

TEST_F(CliEscapeTest, EscapesWhatTheLocaleDoesNotPrint) {
  // Literals are split after some hex escapes because \x takes every hex digit that follows:
  // "\x9b31m" would be read as one oversized escape. As an example of the columns, the bytes e2 80
  // ae are U+202E in UTF-8 and all three are escaped, while in Latin-1 they are three characters,
  // of which only the control 80 is.
  const struct {
    const char* label;
    std::string text;
    std::string in_c, in_utf8, in_latin1;
  } cases[] = {
      {"plain", " ~plain", " ~plain", " ~plain", " ~plain"},
      {"tab CR LF", "\t\r\n", "\\t\\r\\n", "\\t\\r\\n", "\\t\\r\\n"},
      {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b", "a\\x00b"},
      {"C0 and DEL", "\x01\x1b\x1f\x7f", "\\x01\\x1b\\x1f\\x7f", "\\x01\\x1b\\x1f\\x7f",
       "\\x01\\x1b\\x1f\\x7f"},
      {"backslash", "\\t", "\\\\t", "\\\\t", "\\\\t"},
      {"e acute in UTF-8", "\xc3\xa9", "\\xc3\\xa9", "\xc3\xa9", "\xc3\xa9"},
      {"CSI byte", "x\x9b" "31m", "x\\x9b" "31m", "x\\x9b" "31m", "x\\x9b" "31m"},
      {"U+009B in UTF-8", "\xc2\x9b", "\\xc2\\x9b", "\\xc2\\x9b", "\xc2\\x9b"},
      {"U+0085 in UTF-8", "\xc2\x85", "\\xc2\\x85", "\\xc2\\x85", "\xc2\\x85"},
      {"right-to-left override", "a\xe2\x80\xae" "b", "a\\xe2\\x80\\xae" "b",
       "a\\xe2\\x80\\xae" "b", "a\xe2\\x80\xae" "b"},
      {"left-to-right embedding", "\xe2\x80\xaa", "\\xe2\\x80\\xaa", "\\xe2\\x80\\xaa",
       "\xe2\\x80\xaa"},
      {"pop directional isolate", "\xe2\x81\xa9", "\\xe2\\x81\\xa9", "\\xe2\\x81\\xa9",
       "\xe2\\x81\xa9"},
      {"y diaeresis byte", "\xff", "\\xff", "\\xff", "\xff"},
      {"cut UTF-8", "\xe2\x82", "\\xe2\\x82", "\\xe2\\x82", "\xe2\\x82"},
      {"euro sign", "\xe2\x82\xac", "\\xe2\\x82\\xac", "\xe2\x82\xac", "\xe2\\x82\xac"},
  };
  const std::pair<std::string, int> names[] = {{"C", 0}, {"C.UTF-8", 1}, {latin1_, 2}};
  for (const auto& [name, column] : names) {
    if (name.empty()) {
      std::cout << "[ skipped  ] no Latin-1 locale, and localedef could not make one\n";
      continue;
    }
    // AddEscaped decodes by the current locale, so the expected column holds only once this call
    // has succeeded.
    ASSERT_NE(std::setlocale(LC_CTYPE, name.c_str()), nullptr) << name;
    for (const auto& c : cases) {
      const std::string& shown = column == 0 ? c.in_c : column == 1 ? c.in_utf8 : c.in_latin1;
      EXPECT_EQ(Escaped(c.text), shown) << c.label << " in " << name;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

// Covers both limits that make the writer flush early: the number of pieces and the room for
// escapes. Each "ab\x1b\x1b" takes two pieces, the view of "ab" and one shared by both escapes.
TEST(CliDescriptorWriterTest, WritesMorePiecesThanOneCallTakes) {
  std::string text, shown;
  for (int i = 0; i < 1000; ++i) {
    text += "ab\x1b\x1b";
    shown += "ab\\x1b\\x1b";
  }
  // One unbroken run of escapes shares a piece, so here the 256 bytes of escapes_ run out first,
  // after at most 64 escapes of four bytes.
  text += std::string(3000, '\x01');
  for (int i = 0; i < 3000; ++i) shown += "\\x01";
  EXPECT_EQ(WrittenToPipe([&](int fd) {
              DescriptorWriter writer(fd);
              // The 65th Add writes out the first 64 pieces, so AddEscaped starts with 36 already
              // gathered.
              for (int i = 0; i < 100; ++i) writer.Add("-");
              return writer.AddEscaped(text).Add("|").Finish();
            }),
            std::string(100, '-') + shown + "|");
}

TEST(CliDescriptorWriterTest, TellsWhyAWriteFailed) {
  // On Linux this device opens normally and fails each write with ENOSPC.
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(WriteAll(fd, "text"));
  // Checked before close, which may set errno itself.
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace keyseq::cli

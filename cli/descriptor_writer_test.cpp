// The bytes a DescriptorWriter sends: what the locale prints as it is, the
// rest escaped; many pieces in one line; a failed write and its cause.

#include "cli/descriptor_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "tests/support/pipe_text_posix.h"
#include "tests/support/test_locales_posix.h"

namespace keyseq::cli {
namespace {

using keyseq::testing::WrittenToPipe;

// The locales a terminal may be in: C (ASCII), C.UTF-8, Latin-1 (ISO
// 8859-1) and a UTF-8 locale of a language (en_US.UTF-8, whose character
// classes are glibc's full tables, not C.UTF-8's own), each made for the
// test with localedef where none is installed.
class CliEscapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = std::make_unique<keyseq::testing::TestLocales>();
    latin1_ = locales_->Find({"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "en_US"},
                             "ISO-8859-1", "latin1");
    utf8_ = locales_->Find({"en_US.UTF-8", "de_DE.UTF-8"}, "UTF-8", "utf8");
  }
  static void TearDownTestSuite() {
    std::setlocale(LC_CTYPE, "C");
    locales_.reset();
  }
  static std::string Escaped(const std::string& text) {
    return WrittenToPipe(
        [&](int fd) { return DescriptorWriter(fd).AddEscaped(text).Finish(); });
  }
  static inline std::unique_ptr<keyseq::testing::TestLocales> locales_;
  static inline std::string latin1_;
  static inline std::string utf8_;
};

TEST_F(CliEscapeTest, EscapesWhatTheLocaleDoesNotPrint) {
  const struct {
    const char* label;
    std::string text;
    std::string in_c, in_utf8, in_latin1;
  } cases[] = {
      {"plain", " ~plain", " ~plain", " ~plain", " ~plain"},
      {"tab CR LF", "\t\r\n", "\\t\\r\\n", "\\t\\r\\n", "\\t\\r\\n"},
      {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b", "a\\x00b"},
      {"C0 and DEL", "\x01\x1b\x1f\x7f", "\\x01\\x1b\\x1f\\x7f",
       "\\x01\\x1b\\x1f\\x7f", "\\x01\\x1b\\x1f\\x7f"},
      {"backslash", "\\t", "\\\\t", "\\\\t", "\\\\t"},
      {"e acute in UTF-8", "\xc3\xa9", "\\xc3\\xa9", "\xc3\xa9", "\xc3\xa9"},
      {"CSI byte",
       "x\x9b"
       "31m",
       "x\\x9b"
       "31m",
       "x\\x9b"
       "31m",
       "x\\x9b"
       "31m"},
      {"U+009B in UTF-8", "\xc2\x9b", "\\xc2\\x9b", "\\xc2\\x9b", "\xc2\\x9b"},
      {"U+0085 in UTF-8", "\xc2\x85", "\\xc2\\x85", "\\xc2\\x85", "\xc2\\x85"},
      {"right-to-left override",
       "a\xe2\x80\xae"
       "b",
       "a\\xe2\\x80\\xae"
       "b",
       "a\\xe2\\x80\\xae"
       "b",
       "a\xe2\\x80\xae"
       "b"},
      {"left-to-right embedding", "\xe2\x80\xaa", "\\xe2\\x80\\xaa",
       "\\xe2\\x80\\xaa", "\xe2\\x80\xaa"},
      {"pop directional isolate", "\xe2\x81\xa9", "\\xe2\\x81\\xa9",
       "\\xe2\\x81\\xa9", "\xe2\\x81\xa9"},
      {"y diaeresis byte", "\xff", "\\xff", "\\xff", "\xff"},
      {"cut UTF-8", "\xe2\x82", "\\xe2\\x82", "\\xe2\\x82", "\xe2\\x82"},
      {"euro sign", "\xe2\x82\xac", "\\xe2\\x82\\xac", "\xe2\x82\xac",
       "\xe2\\x82\xac"},
  };
  const std::pair<std::string, int> names[] = {
      {"C", 0}, {"C.UTF-8", 1}, {latin1_, 2}};
  for (const auto& [name, column] : names) {
    if (name.empty()) {
      std::cout << "[ skipped  ] no Latin-1 locale, and localedef could not "
                   "make one\n";
      continue;
    }
    ASSERT_NE(std::setlocale(LC_CTYPE, name.c_str()), nullptr) << name;
    for (const auto& c : cases) {
      const std::string& shown = column == 0   ? c.in_c
                                 : column == 1 ? c.in_utf8
                                               : c.in_latin1;
      EXPECT_EQ(Escaped(c.text), shown) << c.label << " in " << name;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

// The characters that glibc calls printable but that hide, reorder or join
// the text around them (the format characters and the other
// default-ignorable ones), in C.UTF-8 and in a language's UTF-8 locale: each
// is escaped, byte by byte, between letters that are not.
TEST_F(CliEscapeTest, EscapesTheFormatCharacters) {
  const struct {
    const char* label;
    const char* utf8;
    const char* shown;
  } cases[] = {
      {"soft hyphen U+00AD", "\xc2\xad", "\\xc2\\xad"},
      {"combining grapheme joiner U+034F", "\xcd\x8f", "\\xcd\\x8f"},
      {"Arabic number sign U+0600", "\xd8\x80", "\\xd8\\x80"},
      {"Arabic letter mark U+061C", "\xd8\x9c", "\\xd8\\x9c"},
      {"Mongolian vowel separator U+180E", "\xe1\xa0\x8e", "\\xe1\\xa0\\x8e"},
      {"zero width space U+200B", "\xe2\x80\x8b", "\\xe2\\x80\\x8b"},
      {"zero width joiner U+200D", "\xe2\x80\x8d", "\\xe2\\x80\\x8d"},
      {"left-to-right mark U+200E", "\xe2\x80\x8e", "\\xe2\\x80\\x8e"},
      {"right-to-left mark U+200F", "\xe2\x80\x8f", "\\xe2\\x80\\x8f"},
      {"right-to-left override U+202E", "\xe2\x80\xae", "\\xe2\\x80\\xae"},
      {"word joiner U+2060", "\xe2\x81\xa0", "\\xe2\\x81\\xa0"},
      {"first strong isolate U+2068", "\xe2\x81\xa8", "\\xe2\\x81\\xa8"},
      {"nominal digit shapes U+206F", "\xe2\x81\xaf", "\\xe2\\x81\\xaf"},
      {"byte order mark U+FEFF", "\xef\xbb\xbf", "\\xef\\xbb\\xbf"},
      {"interlinear annotation U+FFF9", "\xef\xbf\xb9", "\\xef\\xbf\\xb9"},
      {"Kaithi number sign U+110BD", "\xf0\x91\x82\xbd",
       "\\xf0\\x91\\x82\\xbd"},
      {"musical begin beam U+1D173", "\xf0\x9d\x85\xb3",
       "\\xf0\\x9d\\x85\\xb3"},
      {"language tag U+E0001", "\xf3\xa0\x80\x81", "\\xf3\\xa0\\x80\\x81"},
      {"tag letter A U+E0041", "\xf3\xa0\x81\x81", "\\xf3\\xa0\\x81\\x81"},
      {"cancel tag U+E007F", "\xf3\xa0\x81\xbf", "\\xf3\\xa0\\x81\\xbf"},
      // Default-ignorable characters of other categories.
      {"Hangul choseong filler U+115F", "\xe1\x85\x9f", "\\xe1\\x85\\x9f"},
      {"Hangul jungseong filler U+1160", "\xe1\x85\xa0", "\\xe1\\x85\\xa0"},
      {"Hangul filler U+3164", "\xe3\x85\xa4", "\\xe3\\x85\\xa4"},
      {"halfwidth Hangul filler U+FFA0", "\xef\xbe\xa0", "\\xef\\xbe\\xa0"},
      {"Khmer vowel inherent aq U+17B4", "\xe1\x9e\xb4", "\\xe1\\x9e\\xb4"},
      {"Khmer vowel inherent aa U+17B5", "\xe1\x9e\xb5", "\\xe1\\x9e\\xb5"},
      {"Mongolian free variation selector U+180B", "\xe1\xa0\x8b",
       "\\xe1\\xa0\\x8b"},
      {"variation selector-16 U+FE0F", "\xef\xb8\x8f", "\\xef\\xb8\\x8f"},
      {"variation selector-17 U+E0100", "\xf3\xa0\x84\x80",
       "\\xf3\\xa0\\x84\\x80"},
  };
  for (const std::string& name : {std::string("C.UTF-8"), utf8_}) {
    if (name.empty()) {
      std::cout << "[ skipped  ] no UTF-8 locale of a language, and localedef "
                   "could not make one\n";
      continue;
    }
    ASSERT_NE(std::setlocale(LC_CTYPE, name.c_str()), nullptr) << name;
    for (const auto& c : cases) {
      EXPECT_EQ(Escaped(std::string("4") + c.utf8 + "2"),
                std::string("4") + c.shown + "2")
          << c.label << " in " << name;
    }
    // Letters of other scripts, right-to-left ones too, are shown as they are.
    EXPECT_EQ(Escaped("\xd7\xa9\xd7\x9c \xd8\xb3 \xc3\xa9"),
              "\xd7\xa9\xd7\x9c \xd8\xb3 \xc3\xa9")
        << name;
    // A combining mark goes as it is on the letter before it, but as
    // escapes where it would join what stands before the text (the quote
    // around a key line) or an escape.
    const struct {
      const char* label;
      const char* text;
      const char* shown;
    } marks[] = {
        {"a letter and its acute accent", "e\xcc\x81", "e\xcc\x81"},
        {"an acute accent opening the text",
         "\xcc\x81"
         "5",
         "\\xcc\\x81"
         "5"},
        {"a Devanagari vowel sign opening the text", "\xe0\xa4\xbe",
         "\\xe0\\xa4\\xbe"},
        {"an enclosing circle after an escape", "\x01\xe2\x83\x9d",
         "\\x01\\xe2\\x83\\x9d"},
        {"two marks on a letter", "a\xcc\x81\xcc\xa3", "a\xcc\x81\xcc\xa3"},
    };
    for (const auto& c : marks) {
      EXPECT_EQ(Escaped(c.text), c.shown) << c.label << " in " << name;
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

#include "win/error_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace keyseq::win {
namespace {

// A wide text in a test's message, each unit beyond ASCII as \uXXXX.
std::string Printable(std::wstring_view text) {
  std::string printable;
  for (const wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      printable += static_cast<char>(c);
    } else {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(c));
      printable += unit;
    }
  }
  return printable;
}

// The box's text for the key line `line`: in its first strong isolate,
// between the message's own words.
std::wstring Box(const std::wstring& line) {
  return L"'\u2068" + line + L"\u2069' is not a valid integer value.";
}

// `escapes` in the left-to-right isolate of a run of escapes.
std::wstring Escapes(const std::wstring& escapes) {
  return L"\u2066" + escapes + L"\u2069";
}

constexpr UINT kWesternCodePage = 1252;  // Wine's ANSI code page by default
constexpr UINT kJapaneseCodePage = 932;  // a double-byte one

TEST(ErrorBoxTextTest, ShowsAKeyLineAsKeyseqCliShowsIt) {
  struct Case {
    const char* name;
    UINT code_page;
    std::string line;
    std::wstring text;
  };
  const Case cases[] = {
      {"digits and letters", kWesternCodePage, "12a", L"12a"},
      {"tab, CR and LF", kWesternCodePage, "1\t\r\n",
       L"1" + Escapes(L"\\t\\r\\n")},
      {"a C0 control", kWesternCodePage,
       "1\x01"
       "2",
       L"1" + Escapes(L"\\x01") + L"2"},
      {"escape", kWesternCodePage, "\x1b[31m", Escapes(L"\\x1b") + L"[31m"},
      {"delete", kWesternCodePage, "1\x7f", L"1" + Escapes(L"\\x7f")},
      {"backslash", kWesternCodePage, "C:\\x", L"C:" + Escapes(L"\\\\") + L"x"},
      {"soft hyphen", kWesternCodePage,
       "1\xad"
       "2",
       L"1" + Escapes(L"\\xad") + L"2"},
      {"undefined byte", kWesternCodePage,
       "1\x81"
       "2",
       L"1" + Escapes(L"\\x81") + L"2"},
      {"latin letters and the euro", kWesternCodePage, "Z\xfcrich\x80",
       L"Z\u00fcrich\u20ac"},
      {"one run of escapes", kWesternCodePage, "\x01\x02\\",
       Escapes(L"\\x01\\x02\\\\")},
      {"utf-8, right-to-left override", CP_UTF8,
       "1\xe2\x80\xae"
       "2",
       L"1" + Escapes(L"\\xe2\\x80\\xae") + L"2"},
      {"utf-8, zero width space", CP_UTF8,
       "4\xe2\x80\x8b"
       "2",
       L"4" + Escapes(L"\\xe2\\x80\\x8b") + L"2"},
      {"utf-8, left-to-right mark", CP_UTF8, "4\xe2\x80\x8e",
       L"4" + Escapes(L"\\xe2\\x80\\x8e")},
      {"utf-8, pop directional isolate", CP_UTF8,
       "\xe2\x81\xa9"
       "1",
       Escapes(L"\\xe2\\x81\\xa9") + L"1"},
      {"utf-8, byte order mark", CP_UTF8,
       "\xef\xbb\xbf"
       "1",
       Escapes(L"\\xef\\xbb\\xbf") + L"1"},
      {"utf-8, tag letter", CP_UTF8, "1\xf3\xa0\x81\x81",
       L"1" + Escapes(L"\\xf3\\xa0\\x81\\x81")},
      {"utf-8, combining grapheme joiner", CP_UTF8, "1\xcd\x8f",
       L"1" + Escapes(L"\\xcd\\x8f")},
      {"utf-8, Hangul filler", CP_UTF8, "4\xe3\x85\xa4",
       L"4" + Escapes(L"\\xe3\\x85\\xa4")},
      {"utf-8, variation selector-16", CP_UTF8, "4\xef\xb8\x8f",
       L"4" + Escapes(L"\\xef\\xb8\\x8f")},
      {"utf-8, variation selector-17", CP_UTF8, "4\xf3\xa0\x84\x80",
       L"4" + Escapes(L"\\xf3\\xa0\\x84\\x80")},
      {"utf-8, combining mark opening the line", CP_UTF8,
       "\xcc\x81"
       "5",
       Escapes(L"\\xcc\\x81") + L"5"},
      {"utf-8, letter and its combining mark", CP_UTF8, "e\xcc\x81",
       L"e\u0301"},
      {"utf-8, C1 control", CP_UTF8,
       "\xc2\x9b"
       "1",
       Escapes(L"\\xc2\\x9b") + L"1"},
      {"utf-8, bad byte", CP_UTF8, "'\xe9'", L"'" + Escapes(L"\\xe9") + L"'"},
      {"utf-8, cut character", CP_UTF8,
       "\xe2\x82"
       "1",
       Escapes(L"\\xe2\\x82") + L"1"},
      {"utf-8, letters of other scripts", CP_UTF8,
       "\xd7\xa9\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       L"\u05e9\u00e9\u20ac\U0001F600"},
      {"double-byte, a character", kJapaneseCodePage, "1\x82\xa0", L"1\u3042"},
      {"double-byte, a lead byte at the end", kJapaneseCodePage, "1\x82",
       L"1" + Escapes(L"\\x82")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring text = ErrorBoxText(ConvertError(c.line), c.code_page);
    EXPECT_TRUE(text == Box(c.text)) << "got " << Printable(text);
  }
}

// A long line shows its first kShownLineCharacters characters, whole, and
// an ellipsis after its isolate.
TEST(ErrorBoxTextTest, CutsALongKeyLineInWholeCharacters) {
  struct Case {
    const char* name;
    UINT code_page;
    std::string character;
    std::wstring shown;
  };
  const Case cases[] = {
      {"a latin letter", kWesternCodePage, "\xfc", L"\u00fc"},
      {"a double-byte character", kJapaneseCodePage, "\x82\xa0", L"\u3042"},
      {"a character of four bytes", CP_UTF8, "\xf0\x9f\x98\x80", L"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    std::wstring shown;
    for (std::size_t i = 0; i < kShownLineCharacters; ++i) {
      line += c.character;
      shown += c.shown;
    }
    EXPECT_TRUE(ErrorBoxText(ConvertError(line), c.code_page) == Box(shown))
        << "a line of the limit is whole";
    line += c.character;
    const std::wstring text = ErrorBoxText(ConvertError(line), c.code_page);
    EXPECT_TRUE(text == L"'\u2068" + shown +
                            L"\u2069\u2026' is not a valid integer value.")
        << "got " << Printable(text);
  }
  const std::string controls(300, '\x01');
  std::wstring escapes;
  for (std::size_t i = 0; i < kShownLineCharacters; ++i) escapes += L"\\x01";
  EXPECT_TRUE(ErrorBoxText(ConvertError(controls), kWesternCodePage) ==
              L"'\u2068" + Escapes(escapes) +
                  L"\u2069\u2026' is not a valid integer value.");
}

// The box decodes in the ANSI code page unless told otherwise, and shows
// other messages whole, without isolates.
TEST(ErrorBoxTextTest, DecodesInTheAnsiCodePage) {
  const ConvertError error("\xfc\x01");
  EXPECT_TRUE(ErrorBoxText(error) == ErrorBoxText(error, ::GetACP()));
  EXPECT_TRUE(ErrorBoxText(Error("Cannot open C:\\KEY.TXT")) ==
              L"Cannot open C:\\KEY.TXT.");
}

// Every character one unit wide, a surrogate pair one character.
int Characters(std::wstring_view text) {
  int count = 0;
  for (const wchar_t c : text) count += c < 0xDC00 || c > 0xDFFF;
  return count;
}

TEST(WrappedTextTest, BreaksEveryLineToFitTheWidth) {
  struct Case {
    const char* name;
    std::wstring text;
    int width;
    std::wstring wrapped;
  };
  const Case cases[] = {
      {"a short text stays", L"Cannot open KEY.TXT.", 40,
       L"Cannot open KEY.TXT."},
      {"a text of the width stays", L"abcd", 4, L"abcd"},
      {"at the last blank that fits", L"ab cd ef", 5, L"ab cd\nef"},
      {"a blank that runs past is the break", L"abcd efgh", 4, L"abcd\nefgh"},
      {"a long word between its characters", L"'1234567890' is", 4,
       L"'123\n4567\n890'\nis"},
      {"a long word after words", L"KEY.TXT:1: '123456789'", 8,
       L"KEY.TXT:\n1:\n'1234567\n89'"},
      {"breaks already there stay", L"ab\ncd ef", 5, L"ab\ncd ef"},
      {"a surrogate pair is never split", L"ab\U0001F600cd", 3,
       L"ab\U0001F600\ncd"},
      {"a character wider than the line stands alone", L"abc", 0, L"a\nb\nc"},
      {"an escape is never split", L"\u2066\\x1b\\t\\x1b\u2069", 7,
       L"\u2066\\x1b\\t\u2069\n\u2066\\x1b\u2069"},
      {"a backslash outside escapes is one character", L"C:\\ab", 3,
       L"C:\\\nab"},
      {"an isolate open at a break is closed and opened again",
       L"'\u2068ab\u2066\\x01\u2069cd\u2069'", 6,
       L"'\u2068ab\u2069\n\u2068\u2066\\x01\u2069\u2069\n\u2068cd\u2069'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring wrapped = WrappedText(c.text, c.width, Characters);
    EXPECT_TRUE(wrapped == c.wrapped)
        << "got " << std::string(wrapped.begin(), wrapped.end());
  }
}

// A key line of 300 characters: every line fits, and taking the breaks
// out gives back every character.
TEST(WrappedTextTest, KeepsEveryCharacterOfALongKeyLine) {
  const std::wstring text = L"KEY.TXT:1: '" + std::wstring(300, L'7') +
                            L"' is not a valid integer value.";
  const std::wstring wrapped = WrappedText(text, 50, Characters);
  std::wstring rejoined;
  std::size_t start = 0;
  while (start <= wrapped.size()) {
    std::size_t end = wrapped.find(L'\n', start);
    if (end == std::wstring::npos) end = wrapped.size();
    EXPECT_LE(Characters(std::wstring_view(wrapped).substr(start, end - start)),
              50);
    start = end + 1;
  }
  for (const wchar_t c : wrapped) {
    if (c != L'\n') rejoined += c;
  }
  std::wstring without_blanks;
  for (const wchar_t c : text) {
    if (c != L' ') without_blanks += c;
  }
  std::wstring rejoined_without_blanks;
  for (const wchar_t c : rejoined) {
    if (c != L' ') rejoined_without_blanks += c;
  }
  EXPECT_TRUE(rejoined_without_blanks == without_blanks);
}

}  // namespace
}  // namespace keyseq::win

#include "win/error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace keyseq::win {
namespace {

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

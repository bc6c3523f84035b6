#include "platform/shown_text.h"

#include <algorithm>
#include <iterator>

namespace keyseq {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

#include "platform/shown_text_tables.inc"

// Whether `c` lies in one of the sorted, disjoint `ranges`.
template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  const Range* after = std::upper_bound(
      std::begin(ranges), std::end(ranges), c,
      [](char32_t value, const Range& range) { return value < range.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

}  // namespace

bool IsConcealingCharacter(char32_t c) { return InRanges(kConcealing, c); }

bool IsCombiningMark(char32_t c) { return InRanges(kCombiningMarks, c); }

namespace {

// Whether `c`, which the system shows as it is, would join text that keyseq
// put before it: a combining mark where the character before did not go as
// it is (`after_shown` false), or where there is none.
bool JoinsKeyseqsText(char32_t c, bool after_shown) {
  return !after_shown && IsCombiningMark(c);
}

}  // namespace

bool IsShownAsItIs(wchar_t c) {
  // The wide characters of glibc are Unicode code points in every locale;
  // those of Windows are UTF-16 units, which hold every character an 8-bit
  // code page has.
  return IsShownAsItIs(static_cast<char32_t>(c), IsPrintedCharacter(c));
}

bool IsShownAsItIs(char32_t c, bool printed) {
  return printed && c != U'\\' && !IsConcealingCharacter(c);
}

std::size_t NextShownCharacter(std::string_view text, std::mbstate_t& state,
                               bool after_shown, bool& shown) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {  // every locale keyseq meets decodes ASCII so
    shown = byte >= 0x20 && byte != 0x7F && byte != '\\';
    return 1;
  }
  wchar_t c = 0;
  const std::size_t length = std::mbrtowc(&c, text.data(), text.size(), &state);
  if (length == static_cast<std::size_t>(-1) ||
      length == static_cast<std::size_t>(-2) || length == 0) {
    state = std::mbstate_t{};
    shown = false;
    return 1;
  }
  shown = IsShownAsItIs(c) &&
          !JoinsKeyseqsText(static_cast<char32_t>(c), after_shown);
  return length;
}

std::size_t EscapeByte(unsigned char byte, char* out) {
  out[0] = '\\';
  switch (byte) {
    case '\t':
      out[1] = 't';
      return 2;
    case '\n':
      out[1] = 'n';
      return 2;
    case '\r':
      out[1] = 'r';
      return 2;
    case '\\':
      out[1] = '\\';
      return 2;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      out[1] = 'x';
      out[2] = kHex[byte >> 4];
      out[3] = kHex[byte & 0xF];
      return 4;
    }
  }
}

ShownLine ShowLineStart(
    std::string_view bytes, std::size_t max_characters,
    const std::function<DecodedCharacter(std::string_view)>& next) {
  ShownLine shown;
  std::size_t at = 0;
  bool in_escapes = false;   // within a run of escapes, in its isolate
  bool after_shown = false;  // after a character that went as it is
  for (std::size_t count = 0; count < max_characters && at < bytes.size();
       ++count) {
    DecodedCharacter character = next(bytes.substr(at));
    character.length =
        std::clamp<std::size_t>(character.length, 1, bytes.size() - at);
    if (character.shown && JoinsKeyseqsText(character.character, after_shown)) {
      character.shown = false;
    }
    after_shown = character.shown;
    if (character.shown == in_escapes) {
      shown.text += in_escapes ? kPopDirectionalIsolate : kLeftToRightIsolate;
      in_escapes = !in_escapes;
    }
    if (!character.shown) {
      char escape[kMaxEscapeSize];
      for (std::size_t i = at; i < at + character.length; ++i) {
        const std::size_t size =
            EscapeByte(static_cast<unsigned char>(bytes[i]), escape);
        shown.text.append(escape, escape + size);
      }
    } else if (character.character < 0x10000) {
      shown.text += static_cast<char16_t>(character.character);
    } else {
      const char32_t offset = character.character - 0x10000;
      shown.text += static_cast<char16_t>(0xD800 + (offset >> 10));
      shown.text += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
    at += character.length;
  }
  if (in_escapes) shown.text += kPopDirectionalIsolate;
  shown.cut = at < bytes.size();
  return shown;
}

std::u16string IsolatedLine(const ShownLine& line) {
  std::u16string text;
  text.reserve(line.text.size() + 3);
  text += kFirstStrongIsolate;
  text += line.text;
  text += kPopDirectionalIsolate;
  if (line.cut) text += u'\u2026';
  return text;
}

}  // namespace keyseq

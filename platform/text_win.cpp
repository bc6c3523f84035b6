/*
 * Converts between 8-bit and UTF-16 text and puts system error codes into words. The public
 * conversions only choose a code page for two shared helpers, which call the API twice: once to
 * measure, once to fill. WindowsCause takes the system's wide text, trims its end and narrows it
 * the same way.
 */
#include "platform/text_win.h"

#include <windows.h>

namespace keyseq {

namespace {

std::wstring Widen(UINT code_page, std::string_view text) {
  // The API reports a length of zero as an error, so empty text never reaches it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide_size =
      ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(),
                        wide_size);
  return wide;
}

std::string Narrow(UINT code_page, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The length is passed explicitly, so the view needs no terminator and none is counted: U+00E9
  // in UTF-8 gives 2.
  const int narrow_size = ::WideCharToMultiByte(code_page, 0, text.data(), size,
                                                nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
  ::WideCharToMultiByte(code_page, 0, text.data(), size, narrow.data(),
                        narrow_size, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  return Widen(CP_UTF8, text);
}
std::string Utf8FromWide(std::wstring_view text) {
  return Narrow(CP_UTF8, text);
}
std::wstring WideFromAnsi(std::string_view text) { return Widen(CP_ACP, text); }
std::wstring WideFromCodePage(unsigned code_page, std::string_view text) {
  return Widen(code_page, text);
}
std::string AnsiFromWide(std::wstring_view text) {
  return Narrow(CP_ACP, text);
}

std::string WindowsCause(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast. No arguments
  // are passed, so inserts such as %1 must stay unexpanded.
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words(text != nullptr ? text : L"", size);
  ::LocalFree(text);
  // The system's texts are sentences with a full stop and a line break; the
  // front ends add their own full stop after the cause.
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  if (words.empty()) return "system error " + std::to_string(error);
  return AnsiFromWide(words);
}

}  // namespace keyseq

#ifndef KEYSEQ_PLATFORM_TEXT_WIN_H_
#define KEYSEQ_PLATFORM_TEXT_WIN_H_

// Wide text conversions for the Windows API.

#include <string>
#include <string_view>

namespace keyseq {

/// Conversions between the wide text of the Windows API and keyseq's own
/// 8-bit text. keyseq's texts (key lines, messages, causes) are in the ANSI
/// code page, as a Windows program's 8-bit text is; names of folders come
/// from the command line as UTF-8, so that any name survives the trip.
/// Bytes that do not convert become the code page's replacement character.

/// `text` in UTF-8, widened.
std::wstring WideFromUtf8(std::string_view text);
/// `text` in UTF-8.
std::string Utf8FromWide(std::wstring_view text);
/// `text` in the ANSI code page, widened.
std::wstring WideFromAnsi(std::string_view text);
/// `text` in the code page `code_page` (a Windows code page number, such
/// as CP_ACP or CP_UTF8), widened.
std::wstring WideFromCodePage(unsigned code_page, std::string_view text);
/// `text` in the ANSI code page.
std::string AnsiFromWide(std::wstring_view text);

/// The system's words for error code `error` (a GetLastError value), in the
/// ANSI code page, without the full stop and line break that end them; the
/// error's number in words when the system has no text for it.
std::string WindowsCause(unsigned long error);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_TEXT_WIN_H_

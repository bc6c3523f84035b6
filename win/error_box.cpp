#include "win/error_box.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/shown_text.h"
#include "platform/text_win.h"
#include "win/screen_dpi.h"

namespace keyseq::win {

namespace {

// The most bytes one character takes in a Windows code page (UTF-8 and
// GB 18030 take four).
constexpr std::size_t kMaxCharacterBytes = 4;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The first character of `text` (not empty) in `code_page`: the shortest
// run of bytes from its start that converts, refusing invalid bytes, to one
// character, a lead byte of a double-byte code page taking its trail byte
// with it. A byte that starts no such run is a character of one byte that
// does not decode.
DecodedCharacter NextCharacter(std::string_view text, UINT code_page) {
  DecodedCharacter character;
  const std::size_t first =
      ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[0])) ? 2 : 1;
  for (std::size_t length = first;
       length <= kMaxCharacterBytes && length <= text.size(); ++length) {
    wchar_t wide[2];
    const int size =
        ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(length), wide, 2);
    if (size == 0 && ::GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
      continue;  // the start of a longer character, or no character at all
    }
    if (size == 1 && !IsHighSurrogate(wide[0]) && !IsLowSurrogate(wide[0])) {
      character.character = wide[0];
      character.shown = IsShownAsItIs(wide[0]);
    } else if (size == 2 && IsHighSurrogate(wide[0]) &&
               IsLowSurrogate(wide[1])) {
      // The system's character types classify one UTF-16 unit: a
      // character beyond them is taken as printed (a glyph, or the box of
      // one the font lacks), unless it is concealing.
      character.character = 0x10000 + ((char32_t(wide[0]) - 0xD800) << 10) +
                            (char32_t(wide[1]) - 0xDC00);
      character.shown = IsShownAsItIs(character.character, true);
    } else {
      break;  // more than one character: the first byte is none
    }
    character.length = length;
    return character;
  }
  return character;
}

}  // namespace

std::wstring ErrorBoxText(const std::exception& error, UINT code_page) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return L"Out of memory.";
  }
  const std::string_view message = error.what();
  const auto* convert = dynamic_cast<const ConvertError*>(&error);
  if (convert == nullptr) {
    return WideFromCodePage(code_page, WithFullStop(message));
  }
  // The key line, shown on its own so that a long one is cut in whole
  // characters, between the message's own words.
  const std::string_view line = convert->text();
  const std::size_t start =
      static_cast<std::size_t>(line.data() - message.data());
  const std::u16string shown = IsolatedLine(ShowLineStart(
      line, kShownLineCharacters, [code_page](std::string_view left) {
        return NextCharacter(left, code_page);
      }));
  return WideFromCodePage(code_page, message.substr(0, start)) +
         std::wstring(shown.begin(), shown.end()) +
         WideFromCodePage(code_page,
                          WithFullStop(message.substr(start + line.size())));
}

namespace {

bool OpensIsolate(wchar_t c) { return c >= 0x2066 && c <= 0x2068; }

// `text` with each isolate that is open at a line break closed before the
// break and opened again after it, in the same order.
std::wstring IsolatesKeptAcrossBreaks(std::wstring_view text) {
  std::wstring kept;
  std::wstring open;  // the openers of the isolates open here, outermost first
  for (const wchar_t c : text) {
    if (c == L'\n' && !open.empty()) {
      kept.append(open.size(), kPopDirectionalIsolate);
      kept += L'\n';
      kept += open;
      continue;
    }
    kept += c;
    if (OpensIsolate(c)) {
      open += c;
    } else if (c == kPopDirectionalIsolate && !open.empty()) {
      open.pop_back();
    }
  }
  return kept;
}

// The length of the piece of `text` that starts at `i` and that a break
// must not split: a surrogate pair, an escape (`in_escapes`: within a run
// of a key line's escapes) with the isolate that opens its run, if any, or
// one unit.
std::size_t UnbrokenLength(std::wstring_view text, std::size_t i,
                           bool in_escapes) {
  if (IsHighSurrogate(text[i]) && i + 1 < text.size() &&
      IsLowSurrogate(text[i + 1])) {
    return 2;
  }
  if (text[i] == kLeftToRightIsolate && i + 1 < text.size()) {
    return 1 + UnbrokenLength(text, i + 1, true);  // its first escape with it
  }
  if (in_escapes && text[i] == L'\\') {
    const std::size_t length =
        i + 1 < text.size() && text[i + 1] == L'x' ? kMaxEscapeSize : 2;
    return std::min(length, text.size() - i);
  }
  return 1;
}

}  // namespace

std::wstring WrappedText(std::wstring_view text, int width,
                         const std::function<int(std::wstring_view)>& measure) {
  std::wstring wrapped;
  std::size_t line_start = 0;  // in `wrapped`
  std::size_t last_blank = std::wstring::npos;
  bool in_escapes = false;  // within a run of escapes
  const auto line = [&] {
    return std::wstring_view(wrapped).substr(line_start);
  };
  const auto break_at = [&](std::size_t position) {
    line_start = position;
    last_blank = std::wstring::npos;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n') {
      wrapped += L'\n';
      break_at(wrapped.size());
      continue;
    }
    // A surrogate pair or an escape is measured and placed as one.
    if (text[i] == kLeftToRightIsolate) in_escapes = true;
    if (text[i] == kPopDirectionalIsolate) in_escapes = false;
    const std::size_t length = UnbrokenLength(text, i, in_escapes);
    wrapped += text.substr(i, length);
    i += length - 1;
    const bool blank = wrapped.back() == L' ';
    while (measure(line()) > width) {
      if (blank) {  // a blank that runs past is the break itself
        wrapped.back() = L'\n';
        break_at(wrapped.size());
        break;
      }
      if (last_blank != std::wstring::npos) {
        wrapped[last_blank] = L'\n';
        break_at(last_blank + 1);
        continue;
      }
      if (line().size() == length) break;  // wider than a line on its own
      wrapped.insert(wrapped.size() - length, 1, L'\n');
      break_at(wrapped.size() - length);
    }
    if (blank && wrapped.back() == L' ') last_blank = wrapped.size() - 1;
  }
  return IsolatesKeptAcrossBreaks(wrapped);
}

namespace {

// The box's frame, icon, margins and the gap between icon and text, in
// pixels at kDesignDpi: a little more than Windows' and Wine's boxes take.
constexpr int kBoxChrome = 112;

// What the box being shown needs of its text control, for the hook below.
struct TextControlNeed {
  HHOOK hook = nullptr;
  int widest_line = 0;  // the widest line of the text, as measured
  int width = 0;        // the width the text was broken to
};
thread_local TextControlNeed g_need;

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t found[16];
  return ::GetClassNameW(window, found, 16) > 0 &&
         ::lstrcmpiW(found, name) == 0;
}

BOOL CALLBACK FindTextControl(HWND child, LPARAM found) {
  if (IsClass(child, L"Static") &&
      (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Widens the text control of a message box that the system made narrower
// than the text's widest line, before the box lays itself out, so that it
// breaks none of the lines again: Windows sizes the control to the text,
// Wine's box breaks the text to the fixed width its template gives the
// control.
LRESULT CALLBACK WidenBoxText(int code, WPARAM wparam, LPARAM lparam) {
  const auto& message = *reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && message.message == WM_INITDIALOG &&
      IsClass(message.hwnd, L"#32770")) {
    HWND text = nullptr;
    ::EnumChildWindows(message.hwnd, FindTextControl,
                       reinterpret_cast<LPARAM>(&text));
    RECT client{};
    if (text != nullptr && ::GetClientRect(text, &client) &&
        client.right < g_need.widest_line) {
      ::SetWindowPos(text, nullptr, 0, 0, g_need.width, client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return ::CallNextHookEx(g_need.hook, code, wparam, lparam);
}

}  // namespace

int ShowTextBox(HWND owner, std::wstring_view text, const std::wstring& caption,
                UINT type) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
  const UINT dpi = DpiAt(monitor.rcWork);
  const int width = (monitor.rcWork.right - monitor.rcWork.left) / 2 -
                    Scaled(kBoxChrome, dpi);
  // Measured as the box draws it: in the message font at the monitor's
  // scale, in its physical pixels.
  const LOGFONTW message_font = MessageFontAt(dpi);
  const HDC screen = ::GetDC(nullptr);
  const HFONT font = ::CreateFontIndirectW(&message_font);
  const HGDIOBJ old_font = ::SelectObject(screen, font);
  const auto measure = [screen](std::wstring_view line) {
    SIZE size{};
    ::GetTextExtentPoint32W(screen, line.data(), static_cast<int>(line.size()),
                            &size);
    return static_cast<int>(size.cx);
  };
  const std::wstring wrapped = WrappedText(text, width, measure);
  int widest_line = 0;
  for (std::size_t start = 0; start <= wrapped.size();) {
    std::size_t end = wrapped.find(L'\n', start);
    if (end == std::wstring::npos) end = wrapped.size();
    widest_line = std::max(
        widest_line,
        measure(std::wstring_view(wrapped).substr(start, end - start)));
    start = end + 1;
  }
  ::SelectObject(screen, old_font);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  g_need.widest_line = widest_line;
  g_need.width = std::max(width, widest_line);
  g_need.hook = ::SetWindowsHookExW(WH_CALLWNDPROC, WidenBoxText, nullptr,
                                    ::GetCurrentThreadId());
  const int answer =
      ::MessageBoxW(owner, wrapped.c_str(), caption.c_str(), type);
  if (g_need.hook != nullptr) ::UnhookWindowsHookEx(g_need.hook);
  g_need = TextControlNeed{};
  return answer;
}

void ShowErrorBox(HWND owner, const std::wstring& caption,
                  const std::exception& error) {
  ShowTextBox(owner, ErrorBoxText(error), caption, MB_ICONERROR | MB_OK);
}

}  // namespace keyseq::win

#include "win/error_box.h"

#include <new>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/text_win.h"

namespace keyseq::win {

std::wstring ErrorBoxText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return L"Out of memory.";
  }
  const std::string_view message = error.what();
  const auto* convert = dynamic_cast<const ConvertError*>(&error);
  if (convert == nullptr) return WideFromAnsi(WithFullStop(message));
  // The key line, decoded on its own so that a long one is cut in whole
  // characters, between the message's own words.
  const std::string_view line = convert->text();
  const std::size_t start =
      static_cast<std::size_t>(line.data() - message.data());
  std::wstring shown = WideFromAnsi(line.substr(0, kShownLineCharacters * 2));
  if (shown.size() > kShownLineCharacters) {
    shown.resize(kShownLineCharacters);
    shown += L"\u2026";
  }
  return WideFromAnsi(message.substr(0, start)) + shown +
         WideFromAnsi(WithFullStop(message.substr(start + line.size())));
}

std::wstring WrappedText(std::wstring_view text, int width,
                         const std::function<int(std::wstring_view)>& measure) {
  std::wstring wrapped;
  std::size_t line_start = 0;  // in `wrapped`
  std::size_t last_blank = std::wstring::npos;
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
    // A surrogate pair is one character: measured and placed together.
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                      i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    const std::size_t length = pair ? 2 : 1;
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
  return wrapped;
}

void ShowErrorBox(HWND owner, const std::wstring& caption,
                  const std::exception& error) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
  // Half the work area for the text leaves room for the icon, the margins
  // and the box's frame at any scale.
  const int width = (monitor.rcWork.right - monitor.rcWork.left) / 2;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const HDC screen = ::GetDC(nullptr);
  const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  const HGDIOBJ old_font = ::SelectObject(screen, font);
  const std::wstring text =
      WrappedText(ErrorBoxText(error), width, [screen](std::wstring_view line) {
        SIZE size{};
        ::GetTextExtentPoint32W(screen, line.data(),
                                static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
      });
  ::SelectObject(screen, old_font);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace keyseq::win

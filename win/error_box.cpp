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
  const std::size_t start = static_cast<std::size_t>(line.data() - message.data());
  std::wstring shown = WideFromAnsi(line.substr(0, kShownLineCharacters * 2));
  if (shown.size() > kShownLineCharacters) {
    shown.resize(kShownLineCharacters);
    shown += L"\u2026";
  }
  return WideFromAnsi(message.substr(0, start)) + shown +
         WideFromAnsi(WithFullStop(message.substr(start + line.size())));
}

void ShowErrorBox(HWND owner, const std::wstring& caption,
                  const std::exception& error) {
  const std::wstring text = ErrorBoxText(error);
  ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace keyseq::win

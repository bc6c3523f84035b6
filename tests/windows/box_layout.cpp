// keyseq_box_layout word|words|--help: shows the box keyseq.exe shows for a
// key line of 300 characters, one word (x...) or words and blanks
// (0x10 0x10 ...), or with --help the box of keyseq.exe --help, aware of
// each monitor's scale as keyseq.exe is, and writes to standard output how
// the system laid it out before closing it with OK:
//   dpi 192 work 1024 768 box 8 100 640 300 lines 5 shown 5 text 540
// the scale, the work area's size, the box's window rectangle (left, top,
// width, height), the lines of its text, the lines its text control lays
// that text out in with the control's own font and width (more than
// `lines` when the box broke a line again), and the control's width. The
// text follows, one "| LINE" each. Exit status 2 when no box showed.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/exceptions.h"
#include "platform/text_win.h"
#include "win/application.h"
#include "win/command_line.h"
#include "win/error_box.h"
#include "win/screen_dpi.h"

namespace {

HHOOK g_hook = nullptr;
bool g_measured = false;

BOOL CALLBACK FindText(HWND child, LPARAM found) {
  wchar_t name[16];
  ::GetClassNameW(child, name, 16);
  const LONG style = ::GetWindowLongW(child, GWL_STYLE);
  if (::lstrcmpiW(name, L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON &&
      ::GetWindowTextLengthW(child) > 0) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

void Measure(HWND box) {
  HWND text_control = nullptr;
  ::EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&text_control));
  if (text_control == nullptr) return;
  std::wstring text(
      static_cast<std::size_t>(::GetWindowTextLengthW(text_control)) + 1,
      L'\0');
  text.resize(::GetWindowTextW(text_control, text.data(),
                               static_cast<int>(text.size())));
  RECT client{};
  ::GetClientRect(text_control, &client);
  const HDC dc = ::GetDC(text_control);
  const HGDIOBJ old_font = ::SelectObject(
      dc,
      reinterpret_cast<HFONT>(::SendMessageW(text_control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  RECT laid_out{0, 0, client.right, 0};
  ::DrawTextW(
      dc, text.c_str(), static_cast<int>(text.size()), &laid_out,
      DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
  ::SelectObject(dc, old_font);
  ::ReleaseDC(text_control, dc);
  RECT rect{};
  ::GetWindowRect(box, &rect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST),
                    &monitor);
  int lines = 1;
  for (const wchar_t c : text) lines += c == L'\n';
  std::printf(
      "dpi %u work %ld %ld box %ld %ld %ld %ld lines %d shown %ld text %ld\n",
      keyseq::win::DpiOf(box), monitor.rcWork.right - monitor.rcWork.left,
      monitor.rcWork.bottom - monitor.rcWork.top, rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, lines,
      laid_out.bottom / metrics.tmHeight, client.right);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::printf("| %s\n", keyseq::Utf8FromWide(std::wstring_view(text).substr(
                                                   start, end - start))
                              .c_str());
    start = end + 1;
  }
  std::fflush(stdout);
  g_measured = true;
}

// The box is laid out once it is activated.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const HWND window = reinterpret_cast<HWND>(wparam);
    wchar_t name[16];
    ::GetClassNameW(window, name, 16);
    if (!g_measured && ::lstrcmpW(name, L"#32770") == 0) {
      Measure(window);
      ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
  }
  return ::CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using AwarenessContext = BOOL(WINAPI*)(HANDLE);
  const auto set_awareness = reinterpret_cast<AwarenessContext>(
      reinterpret_cast<void*>(::GetProcAddress(
          ::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as keyseq.exe's manifest asks.
  if (set_awareness != nullptr) set_awareness(reinterpret_cast<HANDLE>(-4));
  g_hook =
      ::SetWindowsHookExW(WH_CBT, WatchBoxes, nullptr, ::GetCurrentThreadId());
  if (argc > 1 && std::wstring(argv[1]) == L"--help") {
    keyseq::win::Application application;
    keyseq::win::TakeCommandLine(application);
  } else {
    std::string line(300, 'x');
    if (argc > 1 && std::wstring(argv[1]) == L"words") {
      for (std::size_t i = 4; i < line.size(); i += 5) line[i] = ' ';
      for (std::size_t i = 1; i < line.size(); i += 5) line[i] = '0';
    }
    keyseq::win::ShowErrorBox(nullptr, L"keyseq", keyseq::ConvertError(line));
  }
  ::UnhookWindowsHookEx(g_hook);
  return g_measured ? 0 : 2;
}

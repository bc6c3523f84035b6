#include "win/Unit1.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>

#include "platform/conversions.h"
#include "platform/stop_signals.h"
#include "win/application.h"
#include "win/screen_dpi.h"

TForm1* Form1 = nullptr;
keyseq::KeyTableEntries KeyTable{};
bool StopRequested = false;

namespace {

using keyseq::win::Application;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr int kButton1Id = 1;
constexpr int kButton2Id = 2;

// Posted to the form by the console's handler thread.
constexpr UINT kStopMessage = WM_APP + 1;

// The window a stop is posted to; null until the form exists.
std::atomic<HWND> g_stop_window{nullptr};

// The form's place and outer size, in pixels at 96 pixels per inch. The
// place is kept at every scale, the sizes are scaled.
constexpr RECT kDesignedBounds{433, 539, 433 + 119, 539 + 124};

// A button's place and size on the form, at 96 pixels per inch.
struct ButtonBounds {
  int left, top, width, height;
};
constexpr ButtonBounds kButton1Bounds{16, 16, 73, 25};
constexpr ButtonBounds kButton2Bounds{16, 56, 75, 25};

// The designed bounds with their size scaled to `dpi`.
RECT DesignedBoundsAt(UINT dpi) {
  using keyseq::win::Scaled;
  return {kDesignedBounds.left, kDesignedBounds.top,
          kDesignedBounds.left + Scaled(119, dpi),
          kDesignedBounds.top + Scaled(124, dpi)};
}

// `bounds` moved, keeping its size, so that it lies on the work area of the
// monitor nearest to it, as far as it fits there.
RECT OntoWorkArea(RECT bounds) {
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first; on failure the bounds go back
  // unmoved.
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST),
                         &monitor)) {
    return bounds;
  }
  const RECT& area = monitor.rcWork;
  const LONG width = bounds.right - bounds.left;
  const LONG height = bounds.bottom - bounds.top;
  LONG left = bounds.left, top = bounds.top;
  // Right and bottom are corrected before left and top, so a window larger than the work area
  // keeps its top left corner in view. With a work area of 1024 by 600 at the origin, the designed
  // bottom of 663 exceeds 600, so top becomes 600 - 124 = 476 and left stays 433.
  if (left + width > area.right) left = area.right - width;
  if (top + height > area.bottom) top = area.bottom - height;
  if (left < area.left) left = area.left;
  if (top < area.top) top = area.top;
  return {left, top, left + width, top + height};
}

HWND MakeButton(HWND parent, const wchar_t* caption, int id) {
  return ::CreateWindowExW(
      0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
      0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      nullptr, nullptr);
}

void PlaceButton(HWND button, const ButtonBounds& bounds, UINT dpi,
                 HFONT font) {
  using keyseq::win::Scaled;
  ::SetWindowPos(button, nullptr, Scaled(bounds.left, dpi),
                 Scaled(bounds.top, dpi), Scaled(bounds.width, dpi),
                 Scaled(bounds.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace

TForm1::TForm1() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = ::LoadIconW(instance, L"MAINICON");
  window_class.hIconSm = static_cast<HICON>(::LoadImageW(
      instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
      ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  ::RegisterClassExW(&window_class);

  // The manifest makes the program aware of each monitor's scale, so the
  // form is drawn sharp at the scale of the monitor it is on.
  UINT dpi = keyseq::win::DpiAt(kDesignedBounds);
  RECT bounds = OntoWorkArea(DesignedBoundsAt(dpi));
  Handle = ::CreateWindowExW(
      0, kClassName, L"Form1", WS_OVERLAPPEDWINDOW, bounds.left, bounds.top,
      bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
      instance, this);
  // Moved onto another monitor's work area, it takes that monitor's scale.
  if (const UINT shown_at = keyseq::win::DpiOf(Handle); shown_at != dpi) {
    dpi = shown_at;
    bounds = OntoWorkArea(DesignedBoundsAt(dpi));
    ::SetWindowPos(Handle, nullptr, bounds.left, bounds.top,
                   bounds.right - bounds.left, bounds.bottom - bounds.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Memo1.Handle =
      ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Memo1",
                        WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 185, 97,
                        Handle, nullptr, instance, nullptr);
  Memo1.Lines.Append("Memo1");
  Button1 = MakeButton(Handle, L"START", kButton1Id);
  Button2 = MakeButton(Handle, L"STOP", kButton2Id);
  ScaleTo(dpi);
}

TForm1::~TForm1() {
  // The window may already be gone through WM_DESTROY. Its controls go with it, so the font is
  // deleted only after them.
  if (::IsWindow(Handle)) ::DestroyWindow(Handle);
  if (font_ != nullptr) ::DeleteObject(font_);
}

void TForm1::ScaleTo(UINT dpi) {
  // 8 points: 11 pixels at 96 pixels per inch. The system puts its own
  // substitute in where the font is missing.
  const HFONT font = ::CreateFontW(
      -keyseq::win::Scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
      DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  PlaceButton(Button1, kButton1Bounds, dpi, font);
  PlaceButton(Button2, kButton2Bounds, dpi, font);
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
  dpi_ = dpi;
  ::InvalidateRect(Handle, nullptr, TRUE);
}

RECT TForm1::TitleStripBounds() const {
  using keyseq::win::Scaled;
  RECT client{};
  ::GetClientRect(Handle, &client);
  return RECT{Scaled(16, dpi_), 0, client.right, Scaled(16, dpi_)};
}

void TForm1::PaintTitleStrip(HDC dc) const {
  const int length = ::GetWindowTextLengthW(Handle);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(
      ::GetWindowTextW(Handle, caption.data(), length + 1)));
  RECT strip = TitleStripBounds();
  const HGDIOBJ old_font = ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &strip,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old_font);
}

void TForm1::Show() {
  ::ShowWindow(Handle, SW_SHOWNORMAL);
  ::UpdateWindow(Handle);
  ::SetFocus(Button1);
}

void TForm1::Button1Click() {
  // A START click that arrives while a run is still under way is ignored.
  if (running_) return;
  running_ = true;
  FormRunHost host(*this);
  try {
    keyseq::GenerationRun(host, KeyTable, StopRequested);
  } catch (...) {
    // The title and task bar are settled before the exception travels on, and clearing running_
    // lets START work again.
    host.EndRun(false);
    running_ = false;
    throw;
  }
  host.EndRun(true);
  running_ = false;
}

void TForm1::Button2Click() { StopRequested = true; }

void PostStopToForm() {
  const HWND window = g_stop_window.load();
  if (window != nullptr) ::PostMessageW(window, kStopMessage, 0, 0);
}

void TakeStopsAt(HWND window) {
  g_stop_window.store(window);
  // A stop that came before there was a window to post to.
  if (keyseq::ReceivedStopSignal() != 0) PostStopToForm();
}

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message,
                                         WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && Form1 != nullptr) {
        if (LOWORD(wparam) == kButton1Id) {
          Application::Instance().Dispatch([] { Form1->Button1Click(); });
          return 0;
        }
        if (LOWORD(wparam) == kButton2Id) {
          Application::Instance().Dispatch([] { Form1->Button2Click(); });
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      Application::Instance().RequestClose();
      return 0;
    case WM_SETTEXT:
      if (Form1 != nullptr && window == Form1->Handle) {
        const LRESULT result =
            ::DefWindowProcW(window, message, wparam, lparam);
        const RECT strip = Form1->TitleStripBounds();
        ::InvalidateRect(window, &strip, TRUE);
        return result;
      }
      break;
    case WM_PAINT:
      if (Form1 != nullptr && window == Form1->Handle) {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        Form1->PaintTitleStrip(dc);
        ::EndPaint(window, &paint);
        return 0;
      }
      break;
    case kStopMessage:
      // A console's stop: STOP and a close, as on Linux.
      if (Form1 != nullptr) Form1->Button2Click();
      Application::Instance().RequestClose();
      return 0;
    case WM_QUERYENDSESSION:
      // Log-off or shut-down: STOP and a close. The session may end once
      // every program has said yes, and nothing keyseq could do would hold
      // it back long; the file being built is written in the meantime.
      if (Form1 != nullptr) Form1->Button2Click();
      Application::Instance().SessionEnding();
      return TRUE;
    case WM_ENDSESSION:
      // The session ends, and the process with it at any moment once this
      // returns. Taken during a run (its servicing got this message before
      // it returned from the one that stopped it), the file being built is
      // still only in memory: the run writes a file in one write once it
      // is built, and services events only while it builds. Ending here
      // leaves every file before it complete and that one untouched.
      if (wparam && Form1 != nullptr && Form1->Running()) ::ExitProcess(0);
      return 0;
    case WM_DPICHANGED:
      // Moved onto a monitor of another scale: the system's suggested
      // bounds keep the form's size in its units.
      if (Form1 != nullptr && window == Form1->Handle) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left,
                       suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        Form1->ScaleTo(LOWORD(wparam));
        return 0;
      }
      break;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void FormRunHost::BeginFile(std::int32_t SequenceNumber,
                            std::int32_t file_count) {
  ShowFileBegun(SequenceNumber, file_count);
}

void FormRunHost::ShowFileBegun(std::int32_t SequenceNumber,
                                std::int32_t file_count) {
  // A run begins with file 0.
  if (SequenceNumber == 0) {
    form_.Taskbar.Begin(form_.Handle, file_count);
  } else {
    // Files count from 0, so when file 5 begins, five files (0 to 4) are behind it.
    form_.Taskbar.Report(SequenceNumber);
  }
  Application::Instance().SetWindowTitle(
      keyseq::DecimalText(SequenceNumber).view());
}

void FormRunHost::ProcessMessages() {
  Application::Instance().ProcessMessages();
}

void FormRunHost::EndRun(bool /*completed*/) {
  // A title may still be held back by pacing; flushing it leaves the last file's number showing,
  // however the run ended.
  Application::Instance().FlushWindowTitle();
  form_.Taskbar.End();
}

#include "win/screen_dpi.h"

namespace keyseq::win {

namespace {

// The system's one scale, as every version reports it.
UINT SystemDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

// Function `name` of the system library `library`, of type `Function`;
// null where the system has none (an older Windows). The library stays
// loaded for the process's life.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module =
      ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module == nullptr ? nullptr
                           : reinterpret_cast<Function>(reinterpret_cast<void*>(
                                 ::GetProcAddress(module, name)));
}

// GetDpiForMonitor of shcore.dll (Windows 8.1 and later), looked up once;
// null where there is none.
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
DpiForMonitor MonitorDpiFunction() {
  static const auto function =
      SystemFunction<DpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  return function;
}

UINT DpiOfMonitor(HMONITOR monitor) {
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT x = 0, y = 0;
  const DpiForMonitor function = MonitorDpiFunction();
  if (function != nullptr && monitor != nullptr &&
      SUCCEEDED(function(monitor, kEffectiveDpi, &x, &y)) && x > 0) {
    return x;
  }
  return SystemDpi();
}

// SystemParametersInfoForDpi of user32.dll (Windows 10 1607 and later),
// looked up once; null where there is none.
using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
ParametersForDpi ParametersForDpiFunction() {
  static const auto function = SystemFunction<ParametersForDpi>(
      L"user32.dll", "SystemParametersInfoForDpi");
  return function;
}

}  // namespace

LOGFONTW MessageFontAt(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  const ParametersForDpi function = ParametersForDpiFunction();
  if (function != nullptr &&
      function(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return metrics.lfMessageFont;
  }
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  font.lfHeight = ::MulDiv(font.lfHeight, static_cast<int>(dpi),
                           static_cast<int>(SystemDpi()));
  return font;
}

UINT DpiOf(HWND window) {
  return DpiOfMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

UINT DpiAt(const RECT& bounds) {
  return DpiOfMonitor(::MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST));
}

}  // namespace keyseq::win

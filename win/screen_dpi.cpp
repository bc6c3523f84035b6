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

// GetDpiForMonitor of shcore.dll (Windows 8.1 and later), looked up once;
// null where there is none.
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
DpiForMonitor MonitorDpiFunction() {
  static const DpiForMonitor function = [] {
    const HMODULE shcore =
        ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore == nullptr
               ? nullptr
               : reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(
                     ::GetProcAddress(shcore, "GetDpiForMonitor")));
  }();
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

}  // namespace

UINT DpiOf(HWND window) {
  return DpiOfMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

UINT DpiAt(const RECT& bounds) {
  return DpiOfMonitor(::MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST));
}

}  // namespace keyseq::win

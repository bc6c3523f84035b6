#ifndef KEYSEQ_WIN_SCREEN_DPI_H_
#define KEYSEQ_WIN_SCREEN_DPI_H_

// The monitor's scale and the message font at a scale.

#include <windows.h>

namespace keyseq::win {

/// The pixels per inch that a program aware of each monitor's scale draws
/// at, where the system can tell (Windows 8.1 and later); elsewhere the
/// system's one scale. 96 is 100 %.
inline constexpr UINT kDesignDpi = 96;

/// The scale of the monitor that shows most of `window`.
UINT DpiOf(HWND window);

/// The scale of the monitor nearest to `bounds`.
UINT DpiAt(const RECT& bounds);

/// The font of message boxes at `dpi`, in that scale's pixels: the
/// system's own for that scale where it tells one (Windows 10 1607 and
/// later), else the one it gives at its own scale, scaled.
LOGFONTW MessageFontAt(UINT dpi);

/// `length`, in pixels at kDesignDpi, at `dpi`.
inline int Scaled(int length, UINT dpi) {
  return ::MulDiv(length, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_SCREEN_DPI_H_

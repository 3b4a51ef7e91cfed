/*
 * Maps a theme to its five background colours, each written as 0xAARRGGBB with full alpha.
 */
#include "paint/background_palette.h"

namespace {
BackgroundPalette make(QRgb start, QRgb middle, QRgb base, QRgb end, QRgb accent)
{
    return {QColor::fromRgba(start), QColor::fromRgba(middle), QColor::fromRgba(base), QColor::fromRgba(end),
            QColor::fromRgba(accent)};
}
} // namespace

BackgroundPalette BackgroundPalette::of(AppThemeStyle style)
{
    switch (style) {
    case AppThemeStyle::ocean:
        return make(0xFF052638, 0xFF071A2B, 0xFF03131B, 0xFF052018, 0xFF3DE0FF);
    case AppThemeStyle::graphite:
        return make(0xFF151820, 0xFF0C0F17, 0xFF08090D, 0xFF1A1420, 0xFFB8C7FF);
    // Leaves the switch for the return below it, which also serves a style value that matches no
    // case.
    case AppThemeStyle::neon:
        break;
    }
    return make(0xFF042A32, 0xFF070A18, 0xFF020610, 0xFF121533, 0xFF17D7C5);
}

#pragma once

#include <QColor>

// Colours shared across views, written 0xAARRGGBB.
namespace colors {
inline const QColor accentCyan = QColor::fromRgba(0xFF2BE2EC);
inline const QColor accentIndigo = QColor::fromRgba(0xFF5E6BFF);
inline const QColor cardSurface = QColor::fromRgba(0xFF101529);
inline const QColor mutedText = QColor::fromRgba(0xFF8D92AE);
inline const QColor lightText = QColor::fromRgba(0xFFD4D7E8);
inline const QColor pageBackground = QColor::fromRgba(0xFF050815);
inline const QColor seed = QColor::fromRgba(0xFF22DCE8);

// The colour with its alpha replaced by the fraction `alpha`.
inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace colors

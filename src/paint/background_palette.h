#pragma once

#include "model/enums.h"

#include <QColor>

// The five colours a theme gives the animated background.
struct BackgroundPalette {
    QColor gradientStart;
    QColor gradientMiddle;
    QColor base;
    QColor gradientEnd;
    QColor accent;

    static BackgroundPalette of(AppThemeStyle style);
};

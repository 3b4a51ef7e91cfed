/*
 * Turns the window size into the home screen's sizes and picks the number for the gauge, keeping
 * no state.
 */
#include "ui/home_layout.h"

#include <algorithm>

HomeLayout homeLayout(QSizeF window)
{
    HomeLayout layout;
    layout.frameWidth = std::min(window.width(), 560.0);
    layout.frameHeight = window.height();
    layout.insets = layout.frameWidth >= 430 ? QMarginsF(28, 54, 28, 28) : QMarginsF(20, 42, 20, 22);
    layout.areaHeight = std::max(0.0, layout.frameHeight - layout.insets.top() - layout.insets.bottom());
    layout.compact = layout.areaHeight < 720;
    // A 360 x 640 window leaves an area of 576, so it is compact: base is 180, 0.23 * 576 gives
    // 132.48, and that lies within 126 to 220.
    const double base = std::min(0.5 * layout.frameWidth, 0.29 * layout.frameHeight);
    layout.gaugeSize = layout.compact ? std::clamp(std::min(base, 0.23 * layout.areaHeight), 126.0, 220.0)
                                      : std::clamp(base, 190.0, 286.0);
    return layout;
}

double gaugeValue(TestPhase phase, const SpeedReading &reading, double liveMbps)
{
    if (phase == TestPhase::complete) {
        return std::max(reading.downloadMbps().value_or(0.0), reading.uploadMbps().value_or(0.0));
    }
    return liveMbps;
}

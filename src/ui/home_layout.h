#pragma once

#include "model/records.h"

#include <QMarginsF>
#include <QSizeF>

// The sizes the home screen derives from the window on every build.
struct HomeLayout {
    double frameWidth = 0;  // W
    double frameHeight = 0; // H
    QMarginsF insets;
    double areaHeight = 0; // M: what the regions column is offered
    bool compact = false;
    double gaugeSize = 0;

    // Gaps after the regions, in column order.
    double gapAfterTopBar() const { return compact ? 10 : 14; }
    double gapAfterModes() const { return compact ? 8 : 12; }
    double gapAfterScenario() const { return compact ? 10 : 18; }
    double gapAfterGauge() const { return compact ? 12 : 22; }
    double gapAfterStatus() const { return compact ? 10 : 16; }
    double gapBeforeHistory() const { return compact ? 8 : 10; }
};

HomeLayout homeLayout(QSizeF window);

// What the gauge shows: the larger final rate once a speed run is complete,
// the live value otherwise.
double gaugeValue(TestPhase phase, const SpeedReading &reading, double liveMbps);

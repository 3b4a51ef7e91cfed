#pragma once

#include <QString>

// A figure with a fixed count of decimals, rounded to the nearest text; a
// value exactly halfway takes the larger text (42.5 -> "43", 0.25 -> "0.3").
// printf and QString::number round binary ties to even, which is wrong here.
QString fixedText(double value, int decimals);

// A live rate: one decimal below 100, none from 100 upwards (99.96 -> "100.0",
// 412.6 -> "413").
QString rateText(double mbps);

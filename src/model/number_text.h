#pragma once

#include <QString>

// A figure with a fixed count of decimals, rounded to the nearest text; a
// value exactly halfway takes the larger text (42.5 -> "43", 0.25 -> "0.3").
// printf and QString::number round binary ties to even, which is wrong here.
QString fixedText(double value, int decimals);

// A live rate: one decimal below 100, none from 100 upwards (99.96 -> "100.0",
// 412.6 -> "413").
QString rateText(double mbps);

// A value set into a composed line, in Unicode bidi isolates, so that a
// right-to-left line neither splits it into runs that land apart ("16+", an
// arrow beside the other figure) nor merges it with its neighbours into one
// left-to-right run that reads in the wrong order. These are the app's own
// marks, added where a line is composed; texts from the network arrive
// without any.
// A figure with its sign, unit and arrow ("+16 ms ↓", "A+") reads left to
// right in every line: between LRI and PDI.
QString isolatedFigure(const QString &figure);
// A name ("Steam", a server) reads in the direction of its first letter:
// between FSI and PDI.
QString isolatedName(const QString &name);

// `elided`, as QFontMetrics::elidedText cut it, with its ellipsis moved out of
// the isolates the cut left open. Qt puts the ellipsis where the cut falls,
// inside a figure's isolate: it would stand at the figure's right, in the
// middle of a right-to-left line, instead of at the line's end.
QString ellipsisOutsideIsolates(const QString &elided);

#pragma once

#include <QImage>
#include <QSizeF>

class QPainter;

// The pixel ratio of the device `painter` draws on (1 when it has none).
double deviceRatio(const QPainter &painter);

// Whether images made at the device's pixel ratio land pixel-exact through
// `painter`: it only translates, by whole device pixels. Otherwise cached
// layers would be resampled and the painters draw directly.
bool landsOnWholePixels(const QPainter &painter);

// A cleared image covering `size` (logical, rounded up to whole device
// pixels) at pixel `ratio`.
QImage transparentImage(QSizeF size, double ratio, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QPixmap>
#include <QPointF>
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

// Draws `image` (at its own pixel ratio) with its top left at `topLeft`, a
// few device rows at a time. Qt hands a fill of many spans, as a blit under
// a clip of several rectangles is, to its worker threads and waits for them;
// on a busy window the hand-over costs more than the pixels. Bands of a few
// rows stay on the painting thread.
void drawImageInBands(QPainter &painter, QPointF topLeft, const QImage &image);
void drawPixmapInBands(QPainter &painter, QPointF topLeft, const QPixmap &pixmap);

// The parts of `image`'s bands (device pixels) that hold a pixel not fully
// clear: a picture mostly see-through is drawn from these alone, for over a
// clear pixel a source-over draw leaves the pixel under it as it is.
QList<QRect> visibleBands(const QImage &image);
// drawPixmapInBands() of those parts of `pixmap` only.
void drawPixmapParts(QPainter &painter, QPointF topLeft, const QPixmap &pixmap, const QList<QRect> &parts);

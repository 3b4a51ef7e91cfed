#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QSizeF>

#include <functional>
#include <utility>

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
// With `columns`, each band only within the device columns [first, second)
// it gives for the band's rows [top, top + rows), and not at all where that
// is empty: for an image clear elsewhere, which would leave those pixels of
// the canvas as they are anyway.
void drawImageInBands(QPainter &painter, QPointF topLeft, const QImage &image,
                      const std::function<std::pair<int, int>(int top, int rows)> &columns = {});
void drawPixmapInBands(QPainter &painter, QPointF topLeft, const QPixmap &pixmap);

// Copies the pixels of the opaque `image` (RGB32, at the device's pixel
// ratio, its top left at the painter's origin) inside `exposed` (logical)
// straight into the image `painter` paints on, as a plain drawImage() would
// leave them, when that is an image painted under a system clip, as a
// widget's paint event is: only there, through the clip. Returns false, with
// nothing done, when the painter has a clip, transform, opacity or mode of
// its own, or paints on something else; then it is for QPainter to draw.
bool copyIntoDevice(QPainter &painter, const QImage &image, const QRegion &exposed);

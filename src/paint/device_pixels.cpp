#include "paint/device_pixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

double deviceRatio(const QPainter &painter)
{
    return painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
}

bool landsOnWholePixels(const QPainter &painter)
{
    const QTransform world = painter.worldTransform();
    const double ratio = deviceRatio(painter);
    return world.type() <= QTransform::TxTranslate && world.dx() * ratio == std::round(world.dx() * ratio) &&
           world.dy() * ratio == std::round(world.dy() * ratio);
}

QImage transparentImage(QSizeF size, double ratio, QImage::Format format)
{
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)), format);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

namespace {
// Qt parallelises a blend of 96 spans or more; a row under a clip of a few
// rectangles is a span for each.
constexpr int bandRows = 24;

template <class Picture, class Draw>
void inBands(const Picture &picture, QPointF topLeft, Draw draw,
             const std::function<std::pair<int, int>(int, int)> &columns = {})
{
    const double ratio = picture.devicePixelRatio();
    const int height = picture.height();
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        const auto [first, second] = columns ? columns(y, rows) : std::pair(0, picture.width());
        if (first >= second) {
            continue;
        }
        const QRectF source(first, y, second - first, rows);
        draw(QRectF(topLeft + QPointF(first / ratio, y / ratio), source.size() / ratio), source);
    }
}
} // namespace

void drawImageInBands(QPainter &painter, QPointF topLeft, const QImage &image,
                      const std::function<std::pair<int, int>(int, int)> &columns)
{
    inBands(
        image, topLeft,
        [&](const QRectF &target, const QRectF &source) { painter.drawImage(target, image, source); }, columns);
}

void drawPixmapInBands(QPainter &painter, QPointF topLeft, const QPixmap &pixmap)
{
    inBands(pixmap, topLeft, [&](const QRectF &target, const QRectF &source) { painter.drawPixmap(target, pixmap, source); });
}

#include "paint/device_pixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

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
void inBands(const Picture &picture, QPointF topLeft, Draw draw)
{
    const double ratio = picture.devicePixelRatio();
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        const QRectF source(0, y, width, rows);
        draw(QRectF(topLeft + QPointF(0, y / ratio), QSizeF(width / ratio, rows / ratio)), source);
    }
}
} // namespace

void drawImageInBands(QPainter &painter, QPointF topLeft, const QImage &image)
{
    inBands(image, topLeft, [&](const QRectF &target, const QRectF &source) { painter.drawImage(target, image, source); });
}

void drawPixmapInBands(QPainter &painter, QPointF topLeft, const QPixmap &pixmap)
{
    inBands(pixmap, topLeft, [&](const QRectF &target, const QRectF &source) { painter.drawPixmap(target, pixmap, source); });
}

QList<QRect> visibleBands(const QImage &image)
{
    // Runs of clear columns narrower than this stay inside a part: each
    // part costs a draw call of its own.
    constexpr int smallestGap = 32;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A part must start on a whole device pixel where it is drawn, or Qt
    // would resample it: at other pixel ratios a part is a whole band.
    const double ratio = image.devicePixelRatio();
    const bool columns = ratio == 1.0 || ratio == 2.0 || ratio == 4.0;
    const int width = pixels.width();
    const int height = pixels.height();
    QList<QRect> parts;
    std::vector<bool> seen(std::size_t(std::max(0, width)));
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        std::fill(seen.begin(), seen.end(), false);
        for (int r = y; r < y + rows; ++r) {
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(r));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(line[x]) != 0) {
                    seen[std::size_t(x)] = true;
                }
            }
        }
        int x = 0;
        while (x < width) {
            while (x < width && !seen[std::size_t(x)]) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const int first = x;
            int last = x;
            for (int gap = 0; x < width && gap < smallestGap; ++x) {
                if (seen[std::size_t(x)]) {
                    last = x;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            if (!columns) {
                parts.append(QRect(0, y, width, rows));
                break;
            }
            parts.append(QRect(first, y, last - first + 1, rows));
            x = last + 1;
        }
    }
    return parts;
}

void drawPixmapParts(QPainter &painter, QPointF topLeft, const QPixmap &pixmap, const QList<QRect> &parts)
{
    const double ratio = pixmap.devicePixelRatio();
    for (const QRect &part : parts) {
        const QRectF target(topLeft + QPointF(part.left() / ratio, part.top() / ratio),
                            QSizeF(part.width() / ratio, part.height() / ratio));
        painter.drawPixmap(target, pixmap, QRectF(part));
    }
}

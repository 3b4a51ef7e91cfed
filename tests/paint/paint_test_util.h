#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSizeF>

#include <cmath>

// A transparent canvas of `size` logical pixels.
inline QImage blankCanvas(QSizeF size, double devicePixelRatio)
{
    QImage image(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// Renders a painter on a transparent canvas of `size` logical pixels.
template <class Painter>
QImage renderPainter(const Painter &painter, QSizeF size, double devicePixelRatio = 1.0)
{
    QImage image = blankCanvas(size, devicePixelRatio);
    QPainter p(&image);
    painter.paint(p, size);
    return image;
}

// The same through the painter's cache of still layers, as the app draws.
template <class Painter, class Cache>
QImage renderPainterCached(const Painter &painter, Cache &cache, QSizeF size, double devicePixelRatio = 1.0)
{
    QImage image = blankCanvas(size, devicePixelRatio);
    QPainter p(&image);
    painter.paint(p, size, cache);
    return image;
}

// The colour of the device pixel under a logical point.
inline QColor colourAt(const QImage &image, QPointF logical)
{
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio)));
}

inline QColor colourAt(const QImage &image, double x, double y)
{
    return colourAt(image, QPointF(x, y));
}

inline int maxChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The largest channel difference between two images of one size, and where.
struct Difference {
    int worst = 0;
    QPoint at;
};

inline Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = maxChannelDifference(p[x], q[x]);
            if (diff > d.worst) {
                d = {diff, QPoint(x, y)};
            }
        }
    }
    return d;
}

#include "paint/device_pixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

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

#include "ui/layer_cache_effect.h"

#include "paint/device_pixels.h"

#include <QPainter>

LayerCacheEffect::LayerCacheEffect(QObject *parent) : QGraphicsEffect(parent) {}

void LayerCacheEffect::draw(QPainter *painter)
{
    // For a widget, Qt renders the source anew on every call, but it also
    // files each picture in QPixmapCache and drops it there as soon as the
    // widget or one of its children is updated. While that entry lives it
    // shares our copy; once our copy is the only one left, the picture is out
    // of date. An eviction from the cache only costs one extra render.
    const QTransform transform = painter->worldTransform();
    const qreal ratio = deviceRatio(*painter);
    if (picture_.isNull() || picture_.isDetached() || transform != transform_ || ratio != ratio_) {
        picture_ = sourcePixmap(Qt::DeviceCoordinates, &offset_, QGraphicsEffect::NoPad);
        transform_ = transform;
        ratio_ = ratio;
        ++renders_;
    }
    if (picture_.isNull()) {
        return;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    drawPixmapInBands(*painter, offset_, picture_);
    painter->restore();
}

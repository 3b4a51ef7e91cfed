#include "ui/layer_cache_effect.h"

#include <QPainter>

LayerCacheEffect::LayerCacheEffect(QObject *parent) : QGraphicsEffect(parent) {}

void LayerCacheEffect::draw(QPainter *painter)
{
    // The source keeps the pixmap between calls and drops it only when the
    // widget or a child of it is updated.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) {
        return;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

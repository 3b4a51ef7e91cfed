#pragma once

#include <QGraphicsEffect>

// Draws its widget from a picture kept until the widget itself changes.
// The home screen's regions are see-through and lie over the animated
// background, so every background frame would otherwise paint each of them
// again although nothing in them moved.
class LayerCacheEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit LayerCacheEffect(QObject *parent = nullptr);

protected:
    void draw(QPainter *painter) override;
};

#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QTransform>

// Draws its widget from a picture kept until the widget itself changes.
// The home screen's regions are see-through and lie over the animated
// background, so every background frame would otherwise paint each of them
// again although nothing in them moved.
class LayerCacheEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit LayerCacheEffect(QObject *parent = nullptr);

    // How often the widget was painted anew: for tests and benchmarks.
    int renders() const { return renders_; }

protected:
    void draw(QPainter *painter) override;

private:
    QPixmap picture_;
    QPoint offset_;
    QTransform transform_;
    qreal ratio_ = 0;
    int renders_ = 0;
};

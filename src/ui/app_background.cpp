#include "ui/app_background.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVariantAnimation>

AppBackground::AppBackground(QWidget *parent) : QWidget(parent), controller_(new QVariantAnimation(this))
{
    // Every pixel is painted, so Qt need not clear or compose what is below.
    setAttribute(Qt::WA_OpaquePaintEvent);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(passMs);
    controller_->setLoopCount(-1);
    connect(controller_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setAnimationValue(value.toDouble()); });
}

void AppBackground::setStyle(AppThemeStyle style)
{
    if (style == style_) {
        return;
    }
    style_ = style;
    update();
}

void AppBackground::setRunning(bool running)
{
    if (running == running_) {
        return;
    }
    running_ = running;
    followRunning();
    update();
}

bool AppBackground::isAnimating() const
{
    return controller_->state() == QAbstractAnimation::Running;
}

void AppBackground::followRunning()
{
    if (running_ && !isAnimating()) {
        controller_->start();
    } else if (!running_ && isAnimating()) {
        controller_->stop();
        setAnimationValue(0);
    }
}

void AppBackground::setAnimationValue(double value)
{
    if (value == animationValue_) {
        return;
    }
    // Only the sheen and the particles move: the regions above the rest of
    // the frame are left alone.
    QRegion dirty = shownMovingRegion();
    animationValue_ = value;
    shownRegion_ = {size(), running_, value, movingRegion()};
    dirty += shownRegion_.region;
    update(dirty);
}

QRegion AppBackground::shownMovingRegion() const
{
    // Compared by value: a NaN never matches, so it is worked out again.
    const KeptRegion &kept = shownRegion_;
    if (kept.size != size() || kept.running != running_ || !(kept.value == animationValue_)) {
        shownRegion_ = {size(), running_, animationValue_, movingRegion()};
    }
    return shownRegion_.region;
}

QRegion AppBackground::movingRegion() const
{
    QRegion region;
    for (const QRect &rect : painter().movingRects(QSizeF(size()))) {
        region += rect;
    }
    return region;
}

void AppBackground::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    painter().paint(p, QSizeF(size()), cache_, event->region());
}

#include "ui/app_background.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <tuple>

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

namespace {
// What a step from the parts at `before` to those at `now` repaints: each
// part's two places, as one rectangle where they overlap (a particle only
// falls, so its two share their columns), left out where the sheen's holds
// them. Added from the top, most rectangles extend the region without a
// merge of the two.
QRegion stepRegion(const BackgroundPainter::PartRects &before, const BackgroundPainter::PartRects &now)
{
    const QRect sheen = before[0] | now[0];
    std::array<QRect, 2 * std::tuple_size_v<BackgroundPainter::PartRects>> rects;
    std::size_t count = 0;
    if (!sheen.isEmpty()) {
        rects[count++] = sheen;
    }
    const auto add = [&](const QRect &rect) {
        if (!rect.isEmpty() && !sheen.contains(rect)) {
            rects[count++] = rect;
        }
    };
    for (std::size_t i = 1; i < now.size(); ++i) {
        if (before[i].intersects(now[i])) {
            add(before[i] | now[i]);
        } else {
            add(before[i]);
            add(now[i]);
        }
    }
    std::sort(rects.begin(), rects.begin() + std::ptrdiff_t(count), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    for (std::size_t i = 0; i < count; ++i) {
        region += rects[i];
    }
    return region;
}
} // namespace

void AppBackground::setAnimationValue(double value)
{
    if (value == animationValue_) {
        return;
    }
    // Only the sheen and the particles move: the regions above the rest of
    // the frame are left alone.
    const BackgroundPainter::PartRects before = shownPartRects();
    animationValue_ = value;
    shownRects_ = {size(), running_, value, painter().partRects(QSizeF(size()))};
    update(stepRegion(before, shownRects_.rects));
}

const BackgroundPainter::PartRects &AppBackground::shownPartRects() const
{
    // Compared by value: a NaN never matches, so it is worked out again.
    const KeptRects &kept = shownRects_;
    if (kept.size != size() || kept.running != running_ || !(kept.value == animationValue_)) {
        shownRects_ = {size(), running_, animationValue_, painter().partRects(QSizeF(size()))};
    }
    return shownRects_.rects;
}

void AppBackground::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    painter().paint(p, QSizeF(size()), cache_, event->region());
}

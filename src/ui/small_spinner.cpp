#include "ui/small_spinner.h"

#include "paint/device_pixels.h"
#include "paint/ring_painter.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
const QColor trackColor = QColor::fromRgba(0xFF20253F);
const QColor arcColor = QColor::fromRgba(0xFF2BE2EC);
constexpr double strokeWidth = 2.0;
constexpr int cycleMs = 1400;
} // namespace

SmallSpinner::SmallSpinner(QWidget *parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setFixedSize(42, 42);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(cycleMs);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool SmallSpinner::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

double SmallSpinner::phase() const
{
    return isAnimating() ? animation_->currentValue().toDouble() : 0.0;
}

void SmallSpinner::showEvent(QShowEvent *event)
{
    animation_->start();
    QWidget::showEvent(event);
}

void SmallSpinner::hideEvent(QHideEvent *event)
{
    animation_->stop();
    QWidget::hideEvent(event);
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = strokeWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const auto drawTrack = [&](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(trackColor, strokeWidth));
        p.drawEllipse(box);
    };
    // The arc turns twice per cycle while it grows and shrinks, which reads as
    // the familiar indeterminate indicator.
    const double t = phase();
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t));
    const double head = -720.0 * t;
    if (landsOnWholePixels(painter)) {
        const double ratio = deviceRatio(painter);
        const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        if (track_.isNull() || track_.devicePixelRatio() != ratio || track_.size() != pixels) {
            track_ = transparentImage(QSizeF(size()), ratio);
            {
                QPainter p(&track_);
                p.setRenderHint(QPainter::Antialiasing);
                drawTrack(p);
            }
            frame_ = track_.copy();
        }
        std::copy_n(track_.constBits(), track_.sizeInBytes(), frame_.bits());
        // The same arc as the path below draws, stroked by the gauge's own
        // rasterizer: QPainter's stroke of it cost most of a frame of the
        // spinner. Its angles run clockwise on screen, QPainter's the other
        // way.
        constexpr double radians = std::numbers::pi / 180.0;
        RingPainter::strokeArcOnto(frame_, box.center() * ratio, box.width() / 2 * ratio, strokeWidth * ratio, arcColor,
                                   -(90.0 + head) * radians, sweep * radians);
        painter.drawImage(QPointF(0, 0), frame_);
        return;
    }
    drawTrack(painter);
    QPen pen(arcColor, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // QPainter counts angles counter-clockwise from 3 o'clock in 1/16 degree.
    painter.drawArc(box, int((90.0 + head) * 16), int(-sweep * 16));
}

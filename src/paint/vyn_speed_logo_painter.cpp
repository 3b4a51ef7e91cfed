/*
 * Paints a speedometer around a point left of the middle: a dial arc with a sweep gradient, a
 * needle, a hub and finally a translucent glow over them all. Positions and radii follow the size,
 * but pen widths and the hub radius are fixed. glowRect() is used both for painting the glow and
 * by callers that need its extent.
 */
#include "paint/vyn_speed_logo_painter.h"

#include "paint/colors.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
const QColor magenta = QColor::fromRgba(0xFFD347FF);

// A sweep gradient from `from` to `to` (radians, clockwise from 3 o'clock),
// holding its end colours outside that range. Qt's conical gradient runs
// counter-clockwise over a full turn, so a clockwise angle a sits at
// 1 - a / 2pi of it.
QConicalGradient clampedSweep(QPointF centre, double from, double to)
{
    // Going clockwise lowers the position, so `to` comes before `from` in the stops. For 0.82 pi
    // to 1.95 pi they sit at 0.59 and 0.025, with white at 0.3075. Both angles must lie within 0
    // to 2 pi, `from` below `to`, to keep the stops in range and in order.
    const auto at = [](double angle) { return 1 - angle / (2 * pi); };
    QConicalGradient gradient(centre, 0);
    gradient.setColorAt(0, magenta);
    gradient.setColorAt(at(to), magenta);
    gradient.setColorAt(at((from + to) / 2), Qt::white);
    gradient.setColorAt(at(from), colors::accentCyan);
    gradient.setColorAt(1, colors::accentCyan);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return gradient;
}
} // namespace

QRectF VynSpeedLogoPainter::glowRect(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // For 128 x 48 this spans x from -2.56 to 133.12 and y from 0.48 to 49.44.
    return {0.51 * w - 0.53 * w, 0.52 * h - 0.51 * h, 1.06 * w, 1.02 * h};
}

void VynSpeedLogoPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QPointF d(0.18 * w, 0.4 * h);
    const double r = 0.25 * h;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box(d.x() - r, d.y() - r, 2 * r, 2 * r);
    QPainterPath dial;
    dial.arcMoveTo(box, -0.9 * 180);
    // Clockwise from 0.9 pi to 1.68 pi, inside the gradient's range, so the arc's ends stop short
    // of the pure end colours.
    dial.arcTo(box, -0.9 * 180, -0.78 * 180);
    painter.setPen(QPen(QBrush(clampedSweep(d, 0.82 * pi, 1.95 * pi)), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dial);

    painter.setPen(QPen(colors::withAlpha(colors::accentCyan, 0.82), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(d, d + QPointF(0.095 * w, -0.11 * h));

    // The hub and the glow oval are both filled without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::withAlpha(Qt::white, 0.92));
    painter.drawEllipse(d, 2.0, 2.0);

    QRadialGradient glow(d, 0.42 * w);
    glow.setColorAt(0, colors::withAlpha(colors::accentCyan, 0.18));
    // Ending fully transparent lets the glow fade out without a rim where its radius falls inside
    // the oval.
    glow.setColorAt(1, QColor::fromRgba(0x00000000));
    glow.setInterpolationMode(QGradient::ComponentInterpolation);
    painter.setBrush(glow);
    painter.drawEllipse(glowRect(size));

    painter.restore();
}

#include "paint/ring_painter.h"

#include "core/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
const QColor trackColour = QColor::fromRgba(0xFF1B7B8D);
const QColor innerColour = QColor::fromRgba(0xFF27D9E8);

void strokeCircle(QPainter &painter, QPointF centre, double radius, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

// A glow whose colours are evenly spread from the centre out to `glowRadius`
// and transparent beyond it, filling a disc of `discRadius`.
void fillGlow(QPainter &painter, QPointF centre, double glowRadius, double discRadius,
              std::initializer_list<QColor> stops)
{
    QRadialGradient gradient(centre, glowRadius);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    const double last = double(stops.size() - 1);
    int i = 0;
    for (const QColor &colour : stops) {
        gradient.setColorAt(i++ / last, colour);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, discRadius, discRadius);
}

// An open arc; angles in radians, 0 at 3 o'clock, growing clockwise on screen.
void strokeArc(QPainter &painter, QPointF centre, double radius, double start, double sweep,
               const QColor &colour, double width)
{
    if (sweep <= 0) {
        return;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // QPainterPath measures degrees counter-clockwise on screen.
    const double startDegrees = -start * 180 / pi;
    const double sweepDegrees = -std::min(sweep, 2 * pi) * 180 / pi;
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
} // namespace

RingPainter::RingPainter(double progress, bool running, double animationValue, bool tapBurst)
    : progress_(progress), running_(running), animationValue_(animationValue), tapBurst_(tapBurst)
{
}

bool RingPainter::shouldRepaint(const RingPainter &old) const
{
    return !(progress_ == old.progress_) || running_ != old.running_ ||
           !(animationValue_ == old.animationValue_) || tapBurst_ != old.tapBurst_;
}

QPointF RingPainter::centre(QSizeF size)
{
    return {size.width() / 2, size.height() / 2};
}

double RingPainter::radius(QSizeF size)
{
    return 0.47 * std::min(size.width(), size.height());
}

double RingPainter::innerRadius(QSizeF size)
{
    return 0.39 * std::min(size.width(), size.height());
}

double RingPainter::reach(QSizeF size)
{
    // The outer burst ring (1.25 R, stroke 1.6) reaches farthest; the
    // ripples stop at 1.22 R with a stroke of 2.2.
    return std::max(1.25 * radius(size) + 0.8, 1.22 * radius(size) + 1.1);
}

double RingPainter::sweepFraction() const
{
    if (std::isnan(progress_)) {
        return 0;
    }
    return std::clamp(progress_, 0.0, 1.0);
}

void RingPainter::paint(QPainter &painter, QSizeF size) const
{
    const QPointF c = centre(size);
    const double r = radius(size);
    const QColor cyan = colors::accentCyan;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    strokeCircle(painter, c, r, colors::withAlpha(trackColour, running_ ? 0.42 : 0.58), 2.8);
    strokeCircle(painter, c, innerRadius(size), innerColour, 3.2);

    if (tapBurst_) {
        fillGlow(painter, c, r, 1.24 * r,
                 {colors::withAlpha(cyan, 0.28), colors::withAlpha(colors::accentIndigo, 0.12),
                  QColor::fromRgba(0x00000000)});
        strokeCircle(painter, c, 1.08 * r, colors::withAlpha(cyan, 0.55), 3.5);
        strokeCircle(painter, c, 1.25 * r, colors::withAlpha(Qt::white, 0.24), 1.6);
    }

    if (running_) {
        const double a = animationValue_;
        fillGlow(painter, c, r, (0.72 + 0.22 * a) * r,
                 {colors::withAlpha(cyan, 0.16), colors::withAlpha(cyan, 0.02), QColor::fromRgba(0x00000000)});
        for (int k = 0; k < 3; ++k) {
            const double phase = k / 3.0 + a;
            const double t = phase - std::floor(phase);
            strokeCircle(painter, c, r + 0.22 * t * r, colors::withAlpha(cyan, (1 - t) * 0.2), 2.2);
        }
        strokeArc(painter, c, r, 2 * pi * a - pi / 2, 0.38 * pi, cyan, 5.5);
        strokeArc(painter, c, r, -pi / 2, 2 * pi * sweepFraction(), colors::withAlpha(Qt::white, 0.95), 4.5);
    }
    painter.restore();
}

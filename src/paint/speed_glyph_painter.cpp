/*
 * Draws a small gauge from two arcs of one circle and a needle that starts at its centre.
 * Positions and radius scale with the given size, while the pen widths are fixed. The painter's
 * state is saved first and restored at the end.
 */
#include "paint/speed_glyph_painter.h"

#include "paint/colors.h"

#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace {
QPainterPath arc(QPointF centre, double radius, double startTurns, double sweepTurns)
{
    // Turns of pi, clockwise on screen; QPainterPath counts degrees the other way.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(box, -startTurns * 180);
    path.arcTo(box, -startTurns * 180, -sweepTurns * 180);
    return path;
}
} // namespace

void SpeedGlyphPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QPointF g(w / 2, 0.98 * h);
    const double r = 0.42 * w;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(0xFF59607E), 2.1, Qt::SolidLine, Qt::RoundCap));
    // In Qt's degrees this starts at 165.6 and sweeps -151.2, over the top to 14.4. The cyan arc
    // below starts at the same angle and sweeps 63 degrees.
    painter.drawPath(arc(g, r, -0.92, 0.84));
    painter.setPen(QPen(colors::accentCyan, 2.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arc(g, r, -0.92, 0.35));
    painter.setPen(QPen(colors::withAlpha(Qt::white, 0.88), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(g, QPointF(0.68 * w, 0.28 * h));
    painter.restore();
}

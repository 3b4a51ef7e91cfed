#include "paint/background_painter.h"

#include "paint/colors.h"
#include "paint/device_pixels.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRegion>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double twoPi = 2 * std::numbers::pi;
const QColor transparent = QColor::fromRgba(0x00000000);
const QColor gridColour = colors::withAlpha(colors::accentCyan, 0.03);

// Colours are interpolated unpremultiplied, so a stop such as "base at alpha
// 0" keeps its hue while it fades.
template <class Gradient>
Gradient &unpremultiplied(Gradient &gradient)
{
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return gradient;
}

} // namespace

BackgroundPainter::BackgroundPainter(AppThemeStyle style, bool running, double animationValue)
    : style_(style), running_(running), animationValue_(animationValue), palette_(BackgroundPalette::of(style))
{
}

bool BackgroundPainter::shouldRepaint(const BackgroundPainter &old) const
{
    // Compared by value: a NaN never equals itself, so it always repaints.
    return style_ != old.style_ || running_ != old.running_ || !(animationValue_ == old.animationValue_);
}

QPainterPath BackgroundPainter::sheenPath(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, (0.22 + 0.04 * std::sin(twoPi * animationValue_)) * h);
    path.cubicTo(0.24 * w, 0.04 * h, 0.62 * w, 0.44 * h, w, 0.18 * h);
    path.lineTo(w, 0.42 * h);
    path.cubicTo(0.58 * w, 0.68 * h, 0.28 * w, 0.28 * h, 0, 0.5 * h);
    path.closeSubpath();
    return path;
}

QPointF BackgroundPainter::sheenGradientStart(QSizeF size) const
{
    return {0.35 * animationValue_ * size.width(), 0.15 * size.height()};
}

BackgroundPainter::Particle BackgroundPainter::particle(int index, QSizeF size) const
{
    const double phase = 0.061 * index + animationValue_;
    const double t = phase - std::floor(phase);
    return {QPointF((0.5 + 0.5 * std::sin(37.0 * index)) * size.width(), 1.15 * t * size.height() - 0.08 * size.height()),
            1.2 + 0.7 * (index % 3), 0.1 + 0.16 * t};
}

int BackgroundPainter::diagonalLineCount(QSizeF size)
{
    int count = 0;
    for (double x = -size.height(); x < size.width(); x += gridSpacing) {
        ++count;
    }
    return count;
}

int BackgroundPainter::horizontalLineCount(QSizeF size)
{
    int count = 0;
    for (double y = 0; y < size.height(); y += gridSpacing) {
        ++count;
    }
    return count;
}

QList<QRect> BackgroundPainter::movingRects(QSizeF size) const
{
    // A margin past the shapes' bounds keeps antialiased edges inside, also
    // where a fractional pixel ratio rounds the rectangles.
    constexpr double margin = 2;
    const QRect canvas(QPoint(0, 0), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    const auto whole = [&](const QRectF &r) {
        return r.adjusted(-margin, -margin, margin, margin).toAlignedRect() & canvas;
    };
    const QRect sheen = whole(sheenPath(size).boundingRect());
    QList<QRect> rects{sheen};
    if (running_) {
        for (int i = 0; i < particleCount; ++i) {
            const Particle p = particle(i, size);
            const QRect dot = whole(QRectF(p.centre - QPointF(p.radius, p.radius), QSizeF(2 * p.radius, 2 * p.radius)));
            if (!dot.isEmpty() && !sheen.contains(dot)) {
                rects.append(dot);
            }
        }
    }
    return rects;
}

void BackgroundPainter::paintBelow(QPainter &painter, QSizeF size, const BackgroundPalette &palette)
{
    const QRectF canvas(QPointF(0, 0), size);
    painter.fillRect(canvas, palette.base);
    QLinearGradient diagonal(0, 0, size.width(), size.height());
    diagonal.setColorAt(0, palette.gradientStart);
    diagonal.setColorAt(0.54, palette.gradientMiddle);
    diagonal.setColorAt(1, palette.gradientEnd);
    painter.fillRect(canvas, unpremultiplied(diagonal));
}

void BackgroundPainter::paintSheen(QPainter &painter, QSizeF size) const
{
    QLinearGradient gradient(sheenGradientStart(size), QPointF(0.9 * size.width(), 0.9 * size.height()));
    gradient.setColorAt(0, transparent);
    gradient.setColorAt(0.12, transparent);
    gradient.setColorAt(0.38, colors::withAlpha(palette_.accent, running_ ? 0.18 : 0.1));
    gradient.setColorAt(0.56, colors::withAlpha(colors::accentIndigo, running_ ? 0.1 : 0.045));
    gradient.setColorAt(0.92, transparent);
    gradient.setColorAt(1, transparent);
    painter.fillPath(sheenPath(size), unpremultiplied(gradient));
}

void BackgroundPainter::paintMiddle(QPainter &painter, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QVector<QLineF> lines;
    for (double x = -h; x < w; x += gridSpacing) {
        lines.append(QLineF(x, 0, x + h, h));
    }
    for (double y = 0; y < h; y += gridSpacing) {
        lines.append(QLineF(0, y, w, y));
    }
    painter.save();
    painter.setPen(QPen(gridColour, 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(lines);
    painter.restore();

    QPainterPath beam;
    beam.moveTo(0, 0.18 * h);
    beam.lineTo(w, 0.03 * h);
    beam.lineTo(w, 0.18 * h);
    beam.lineTo(0, 0.33 * h);
    beam.closeSubpath();
    QLinearGradient light(0, 0, w, 0);
    light.setColorAt(0, colors::withAlpha(colors::accentCyan, 0));
    light.setColorAt(0.5, colors::withAlpha(colors::accentCyan, 0.11));
    light.setColorAt(1, colors::withAlpha(colors::accentCyan, 0));
    painter.fillPath(beam, unpremultiplied(light));
}

void BackgroundPainter::paintParticles(QPainter &painter, QSizeF size, const QRectF &within) const
{
    if (!running_) {
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < particleCount; ++i) {
        const Particle p = particle(i, size);
        const QRectF bounds(p.centre - QPointF(p.radius + 1, p.radius + 1),
                            QSizeF(2 * p.radius + 2, 2 * p.radius + 2));
        if (!within.isNull() && !within.intersects(bounds)) {
            continue;
        }
        painter.setBrush(colors::withAlpha(palette_.accent, p.alpha));
        painter.drawEllipse(p.centre, p.radius, p.radius);
    }
    painter.restore();
}

void BackgroundPainter::paintAbove(QPainter &painter, QSizeF size, const BackgroundPalette &palette)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF canvas(QPointF(0, 0), size);
    const double shorter = std::min(w, h);

    QRadialGradient glow(QPointF(0.825 * w, 0.975 * h), 0.75 * shorter);
    glow.setColorAt(0, colors::withAlpha(palette.accent, 0.18));
    glow.setColorAt(1, colors::withAlpha(palette.base, 0));
    painter.fillRect(canvas, unpremultiplied(glow));

    QRadialGradient vignette(QPointF(w / 2, h / 2), 0.95 * shorter);
    vignette.setColorAt(0, transparent);
    vignette.setColorAt(1, colors::withAlpha(Qt::black, 0.32));
    painter.fillRect(canvas, unpremultiplied(vignette));
}

void BackgroundPainter::paint(QPainter &painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintBelow(painter, size, palette_);
    paintSheen(painter, size);
    paintMiddle(painter, size);
    paintParticles(painter, size);
    paintAbove(painter, size, palette_);
    painter.restore();
}

bool BackgroundPainter::Cache::isValidFor(AppThemeStyle style, QSize pixelSize, double devicePixelRatio) const
{
    return !below_.isNull() && style_ == style && pixelSize_ == pixelSize &&
           devicePixelRatio_ == devicePixelRatio;
}

void BackgroundPainter::Cache::rebuild(AppThemeStyle style, QSizeF size, double devicePixelRatio)
{
    const BackgroundPalette palette = BackgroundPalette::of(style);
    // Opaque, so it is copied rather than blended onto the frame.
    below_ = transparentImage(size, devicePixelRatio, QImage::Format_RGB32);
    middle_ = transparentImage(size, devicePixelRatio);
    above_ = transparentImage(size, devicePixelRatio);
    {
        QPainter p(&below_);
        p.setRenderHint(QPainter::Antialiasing);
        paintBelow(p, size, palette);
    }
    {
        QPainter p(&middle_);
        p.setRenderHint(QPainter::Antialiasing);
        paintMiddle(p, size);
    }
    {
        QPainter p(&above_);
        p.setRenderHint(QPainter::Antialiasing);
        paintAbove(p, size, palette);
    }
    // Blended exactly as a frame blends them, so its pixels away from the
    // moving parts are the same.
    still_ = transparentImage(size, devicePixelRatio);
    {
        QPainter p(&still_);
        p.drawImage(QPointF(0, 0), below_);
        p.drawImage(QPointF(0, 0), middle_);
        p.drawImage(QPointF(0, 0), above_);
    }
    still_ = std::move(still_).convertToFormat(QImage::Format_RGB32);
    style_ = style;
    pixelSize_ = below_.size();
    devicePixelRatio_ = devicePixelRatio;
    ++rebuilds_;
}

void BackgroundPainter::paint(QPainter &painter, QSizeF size, Cache &cache) const
{
    const double ratio = deviceRatio(painter);
    if (!landsOnWholePixels(painter) || size.isEmpty()) {
        paint(painter, size);
        return;
    }
    const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    if (!cache.isValidFor(style_, pixels, ratio)) {
        cache.rebuild(style_, size, ratio);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (pixels != QSize(int(size.width() * ratio), int(size.height() * ratio))) {
        // A fractional size: keep the rounded-up layers inside the canvas.
        painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    }
    // The still picture everywhere; only inside the moving parts'
    // rectangles are the layers blended again. The opaque base makes a
    // rectangle covered twice come out the same. (Blitting the still picture
    // only outside the rectangles, in pieces with a source rectangle, was
    // slower at pixel ratio 2.)
    painter.drawImage(QPointF(0, 0), cache.still_);
    const QList<QRect> moving = movingRects(size);
    // A particle's rectangle away from the sheen skips the sheen's fill, and
    // each rectangle draws only the particles that reach into it.
    const QRectF sheen = sheenPath(size).boundingRect().adjusted(-1, -1, 1, 1);
    for (const QRect &rect : moving) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawImage(QPointF(0, 0), cache.below_);
        if (sheen.intersects(rect)) {
            paintSheen(painter, size);
        }
        painter.drawImage(QPointF(0, 0), cache.middle_);
        paintParticles(painter, size, rect);
        painter.drawImage(QPointF(0, 0), cache.above_);
        painter.restore();
    }
    painter.restore();
}

#include "paint/background_painter.h"

#include "paint/colors.h"
#include "paint/device_pixels.h"
#include "paint/premultiplied.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRgba64>
#include <QRegion>
#include <QVector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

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

namespace {
// The sheen's outline: a curve along its top from the left edge to the
// right, and one back along its bottom, each as its start, two control
// points and end; straight lines join their ends.
std::array<QPointF, 8> sheenCurves(QSizeF size, double animationValue)
{
    const double w = size.width();
    const double h = size.height();
    return {QPointF(0, (0.22 + 0.04 * std::sin(twoPi * animationValue)) * h), QPointF(0.24 * w, 0.04 * h),
            QPointF(0.62 * w, 0.44 * h),                                      QPointF(w, 0.18 * h),
            QPointF(w, 0.42 * h),                                             QPointF(0.58 * w, 0.68 * h),
            QPointF(0.28 * w, 0.28 * h),                                      QPointF(0, 0.5 * h)};
}

// The least and greatest value one coordinate of a cubic takes: at its ends
// or where its derivative is 0 inside.
std::pair<double, double> cubicRange(double p0, double p1, double p2, double p3)
{
    double low = std::min(p0, p3);
    double high = std::max(p0, p3);
    const auto at = [&](double t) {
        if (t > 0 && t < 1) {
            const double u = 1 - t;
            const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    // The derivative over 3: a t^2 + b t + c.
    const double a = p3 - 3 * p2 + 3 * p1 - p0;
    const double b = 2 * (p2 - 2 * p1 + p0);
    const double c = p1 - p0;
    if (a == 0) {
        if (b != 0) {
            at(-c / b);
        }
    } else if (const double d = b * b - 4 * a * c; d >= 0) {
        at((-b + std::sqrt(d)) / (2 * a));
        at((-b - std::sqrt(d)) / (2 * a));
    }
    return {low, high};
}
} // namespace

QPainterPath BackgroundPainter::sheenPath(QSizeF size) const
{
    const std::array<QPointF, 8> c = sheenCurves(size, animationValue_);
    QPainterPath path;
    path.moveTo(c[0]);
    path.cubicTo(c[1], c[2], c[3]);
    path.lineTo(c[4]);
    path.cubicTo(c[5], c[6], c[7]);
    path.closeSubpath();
    return path;
}

QRectF BackgroundPainter::sheenBounds(QSizeF size) const
{
    // A value that is no number gives a point QPainterPath leaves out; the
    // path's own bounds stay the rule then.
    if (!std::isfinite(animationValue_)) {
        return sheenPath(size).boundingRect();
    }
    // Worked out from the curves, without building the path: every
    // animation step asks for them.
    const std::array<QPointF, 8> c = sheenCurves(size, animationValue_);
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (int first : {0, 4}) {
        const auto [x0, x1] = cubicRange(c[first].x(), c[first + 1].x(), c[first + 2].x(), c[first + 3].x());
        const auto [y0, y1] = cubicRange(c[first].y(), c[first + 1].y(), c[first + 2].y(), c[first + 3].y());
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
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

BackgroundPainter::PartRects BackgroundPainter::partRects(QSizeF size) const
{
    // A margin past the shapes' bounds keeps antialiased edges inside, also
    // where a fractional pixel ratio rounds the rectangles.
    constexpr double margin = 2;
    const QRect canvas(QPoint(0, 0), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    const auto whole = [&](const QRectF &r) {
        return r.adjusted(-margin, -margin, margin, margin).toAlignedRect() & canvas;
    };
    PartRects rects;
    rects[0] = whole(sheenBounds(size));
    if (running_) {
        for (int i = 0; i < particleCount; ++i) {
            const Particle p = particle(i, size);
            rects[std::size_t(i) + 1] =
                whole(QRectF(p.centre - QPointF(p.radius, p.radius), QSizeF(2 * p.radius, 2 * p.radius)));
        }
    }
    return rects;
}

QList<QRect> BackgroundPainter::movingRects(QSizeF size) const
{
    const PartRects parts = partRects(size);
    const QRect &sheen = parts[0];
    QList<QRect> rects{sheen};
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!parts[i].isEmpty() && !sheen.contains(parts[i])) {
            rects.append(parts[i]);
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

QLinearGradient BackgroundPainter::sheenGradient(QSizeF size) const
{
    QLinearGradient gradient(sheenGradientStart(size), QPointF(0.9 * size.width(), 0.9 * size.height()));
    gradient.setColorAt(0, transparent);
    gradient.setColorAt(0.12, transparent);
    gradient.setColorAt(0.38, colors::withAlpha(palette_.accent, running_ ? 0.18 : 0.1));
    gradient.setColorAt(0.56, colors::withAlpha(colors::accentIndigo, running_ ? 0.1 : 0.045));
    gradient.setColorAt(0.92, transparent);
    gradient.setColorAt(1, transparent);
    return unpremultiplied(gradient);
}

void BackgroundPainter::paintSheen(QPainter &painter, QSizeF size) const
{
    painter.fillPath(sheenPath(size), sheenGradient(size));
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

void BackgroundPainter::paintParticles(QPainter &painter, QSizeF size) const
{
    if (!running_) {
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < particleCount; ++i) {
        const Particle p = particle(i, size);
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
    QImage still = transparentImage(size, devicePixelRatio);
    {
        QPainter p(&still);
        p.drawImage(QPointF(0, 0), below_);
        p.drawImage(QPointF(0, 0), middle_);
        p.drawImage(QPointF(0, 0), above_);
    }
    frame_ = std::move(still).convertToFormat(QImage::Format_RGB32);
    gradient_.clear();
    sheenShown_.assign(std::size_t(frame_.width()) * std::size_t(frame_.height()), 0);
    frameShown_ = false;
    sheenRuns_.assign(std::size_t(frame_.height()), {});
    particlePixels_.clear();
    style_ = style;
    pixelSize_ = below_.size();
    devicePixelRatio_ = devicePixelRatio;
    ++rebuilds_;
}

namespace {
constexpr int gradientTableSize = 1024;

QRgba64 mix256(QRgba64 a, uint weightA, QRgba64 b, uint weightB)
{
    const auto channel = [&](quint16 x, quint16 y) { return quint16((uint(x) * weightA + uint(y) * weightB) >> 8); };
    return QRgba64::fromRgba64(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                               channel(a.alpha(), b.alpha()));
}

// The colours a linear gradient with component interpolation takes along
// its length, premultiplied, sampled as QPainter's raster engine samples
// them.
std::vector<QRgb> gradientTable(const QGradientStops &stops)
{
    std::vector<QRgb> table(gradientTableSize);
    const double increment = 1.0 / gradientTableSize;
    double position = 1.5 * increment;
    int at = 0;
    QRgba64 current = stops.first().second.rgba64();
    table[at++] = qPremultiply(current).toArgb32();
    for (qsizetype i = 0; i + 1 < stops.size(); ++i) {
        const double from = stops[i].first;
        const double to = stops[i + 1].first;
        const QRgba64 next = stops[i + 1].second.rgba64();
        if (to > from) {
            const double scale = 1 / (to - from);
            for (; position < to && at < gradientTableSize; position += increment) {
                const int dist = std::clamp(int(256 * ((position - from) * scale)), 0, 256);
                table[at++] = qPremultiply(mix256(current, uint(256 - dist), next, uint(dist))).toArgb32();
            }
        }
        current = next;
    }
    const QRgb last = qPremultiply(stops.last().second.rgba64()).toArgb32();
    std::fill(table.begin() + at, table.end(), last);
    return table;
}

// A particle's pixels and its anti-aliased rim, with room to spare.
QRect particleDeviceRect(const BackgroundPainter::Particle &p, double ratio, const QRect &canvas)
{
    const double reach = p.radius + 2;
    if (!std::isfinite(p.centre.x()) || !std::isfinite(p.centre.y())) {
        return {};
    }
    const QRectF logical(p.centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect() & canvas;
}
} // namespace

qint64 BackgroundPainter::Cache::IndexLine::at(int y) const
{
    return qint64(std::llround((origin + rowStep * y) * 65536.0));
}

namespace {
// The frame without particles at a pixel whose sheen is `sheen`. With no
// sheen this is the still picture: over a clear source Qt's arithmetic gives
// the destination back unchanged, so the layers alone compose to it, and the
// sheen's pass need not read a fourth image. The particles' pass gives pixels
// back the same way, so their pixels agree.
inline QRgb sheenFramePixel(QRgb sheen, QRgb below, QRgb middle, QRgb above)
{
    return sourceOverThree(above, middle, sheen, below);
}

inline int tableIndex(qint64 position)
{
    return int(std::clamp<qint64>((position + (1 << 15)) >> 16, 0, gradientTableSize - 1));
}

// The smallest whole number not below v.
inline int ceilToInt(double v)
{
    const auto t = qint64(v);
    return int(double(t) < v ? t + 1 : t);
}

// Where an index that grows along a row reaches each whole index, in
// pixels: the index at x is (start + x step + half) >> 16, so it reaches i
// from x = i / perIndex + base on.
struct IndexReach {
    double base;
    double perIndex;
    IndexReach(qint64 rowStart, qint64 step)
        : base(-(double(rowStart) + 32768.0) / double(step)), perIndex(65536.0 / double(step))
    {
    }
};

// A pixel changes for a colour step only between where the old and the new
// index reach that step. The bounds are widened by far more than the
// rounding of doubles, so no such pixel is missed; a pixel visited
// needlessly is left as it is.
constexpr double reachSlack = 1e-6;
// Reaches beyond the canvas are cut to the row anyway; this keeps them in
// the range of an int.
constexpr double reachLimit = 1e9;

// Lists the pixels of [from, end) that some step k may have crossed: those
// between `now` + nowReach[k] and `shown` + shownReach[k]. A step's reach in
// a row is the row's base plus the step's index times the pixels per index,
// which is the same for every row of a frame. The spans are mostly a pixel or
// none, so they are listed without a branch per span, to be visited in one
// loop. `positions` must have room for (end - from) + 2 count + 2 pixels,
// which holds every span where count times the farthest move of a step
// (plus one) is at most end - from: each span is at most its move plus one
// pixel long. Returns how many are listed.
std::size_t listStepPixels(const double *nowReach, const double *shownReach, std::size_t count, double now,
                           double shown, int from, int end, int *positions)
{
    std::size_t listed = 0;
    const auto list = [&](int low, int high) __attribute__((always_inline)) {
        const int start = std::max(from, low);
        const int stop = std::min(end, high);
        positions[listed] = start;
        listed += std::size_t(start < stop);
        positions[listed] = start + 1;
        listed += std::size_t(start + 1 < stop);
        for (int px = start + 2; px < stop; ++px) {
            positions[listed++] = px;
        }
    };
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d slack = _mm_set1_pd(reachSlack);
    const __m128d floorLimit = _mm_set1_pd(-reachLimit);
    const __m128d ceilingLimit = _mm_set1_pd(reachLimit);
    const __m128d nowBase = _mm_set1_pd(now);
    const __m128d shownBase = _mm_set1_pd(shown);
    // The smallest whole numbers not below two doubles, as two ints.
    const auto ceiling = [&](__m128d v) {
        v = _mm_min_pd(_mm_max_pd(v, floorLimit), ceilingLimit);
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128d below = _mm_cmplt_pd(_mm_cvtepi32_pd(whole), v);
        // All ones (-1) in each lane whose truncation fell below.
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(below), _MM_SHUFFLE(3, 1, 2, 0));
        return _mm_sub_epi32(whole, up);
    };
    for (; k + 2 <= count; k += 2) {
        const __m128d a = _mm_add_pd(nowBase, _mm_loadu_pd(nowReach + k));
        const __m128d b = _mm_add_pd(shownBase, _mm_loadu_pd(shownReach + k));
        const __m128i low = ceiling(_mm_sub_pd(_mm_min_pd(a, b), slack));
        const __m128i high = ceiling(_mm_add_pd(_mm_max_pd(a, b), slack));
        list(_mm_cvtsi128_si32(low), _mm_cvtsi128_si32(high));
        list(_mm_cvtsi128_si32(_mm_srli_si128(low, 4)), _mm_cvtsi128_si32(_mm_srli_si128(high, 4)));
    }
#endif
    for (; k < count; ++k) {
        const double a = now + nowReach[k];
        const double b = shown + shownReach[k];
        list(ceilToInt(std::clamp(std::min(a, b) - reachSlack, -reachLimit, reachLimit)),
             ceilToInt(std::clamp(std::max(a, b) + reachSlack, -reachLimit, reachLimit)));
    }
    return listed;
}
} // namespace

namespace {
// The device rows [first, second) outside which a fill of `now` covers every
// pixel exactly as a fill of `shown` does, or nothing when that cannot be
// told. It can where the outlines differ only in where their one figure
// starts, with the closing line back to that point left of the canvas: then
// the first segment moved, and the closing line, which the raster counts at
// the left edge by the rows it spans alone, changed only in the rows between
// its old and new end, which lie within the first segment's. Every other row
// takes the same edges' shares in the same order, so the same coverage.
std::optional<std::pair<int, int>> rowsChanged(const QPainterPath &shown, const QPainterPath &now, double ratio)
{
    const int count = now.elementCount();
    if (shown.elementCount() != count || count < 4) {
        return std::nullopt;
    }
    const auto point = [](const QPainterPath::Element &e) { return QPointF(e.x, e.y); };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element a = shown.elementAt(i);
        const QPainterPath::Element b = now.elementAt(i);
        if (a.type != b.type || (i > 0 && a.type == QPainterPath::MoveToElement)) {
            return std::nullopt;
        }
        if (i > 0 && i < count - 1 && point(a) != point(b)) {
            return std::nullopt;
        }
    }
    if (point(shown.elementAt(0)) == point(now.elementAt(0))) {
        return std::pair(0, 0);
    }
    const int type = now.elementAt(1).type;
    const int firstEnd = type == QPainterPath::CurveToElement ? 3 : 1;
    const QPainterPath::Element last = now.elementAt(count - 1);
    if ((type != QPainterPath::CurveToElement && type != QPainterPath::LineToElement) ||
        last.type != QPainterPath::LineToElement || count - 2 <= firstEnd) {
        return std::nullopt;
    }
    int first = std::numeric_limits<int>::max();
    int second = std::numeric_limits<int>::min();
    // Rows of a logical span, with a row to spare on each side for the
    // rounding of the flattened points.
    const auto add = [&](double top, double bottom) {
        const double from = std::floor(top * ratio) - 1;
        const double to = std::ceil(bottom * ratio) + 1;
        if (!(std::isfinite(from) && std::isfinite(to) && std::fabs(from) < 1e8 && std::fabs(to) < 1e8)) {
            return false;
        }
        first = std::min(first, int(from));
        second = std::max(second, int(to));
        return true;
    };
    for (const QPainterPath *path : {&shown, &now}) {
        const QPointF start = point(path->elementAt(0));
        if (point(path->elementAt(count - 1)) != start) {
            return std::nullopt;
        }
        // The curve itself, not its control points: the flattened edges lie
        // on it.
        const double end = path->elementAt(firstEnd).y;
        const auto [top, bottom] =
            firstEnd == 3 ? cubicRange(start.y(), path->elementAt(1).y, path->elementAt(2).y, end)
                          : std::pair(std::min(start.y(), end), std::max(start.y(), end));
        const QPointF before = point(path->elementAt(count - 2));
        if (!(before.x() <= 0 && start.x() <= 0) || !add(top, bottom)) {
            return std::nullopt;
        }
    }
    return std::pair(first, second);
}
} // namespace

void BackgroundPainter::Cache::composeSheenRows(const BackgroundPainter &painter, QSizeF size, bool sameColours,
                                                 bool placed)
{
    const int width = frame_.width();
    const int height = frame_.height();
    const double ratio = devicePixelRatio_;
    const QPainterPath path = painter.sheenPath(size);
    const QRectF control = path.controlPointRect();
    const QRectF bounds(control.topLeft() * ratio, control.size() * ratio);
    placed = placed && std::isfinite(bounds.top()) && std::isfinite(bounds.bottom());
    const int top = placed ? int(std::clamp(std::floor(bounds.top()), 0.0, double(height))) : 0;
    const int bottom = placed ? int(std::clamp(std::ceil(bounds.bottom()), double(top), double(height))) : 0;
    // Only the rows whose coverage can change are rasterized; the others keep
    // the runs and coverage frame_ was made with (none outside the control
    // points' rows, where the fill covers nothing, in either frame).
    int liveTop = top;
    int liveBottom = bottom;
    if (frameShown_ && placed) {
        if (const auto changed = rowsChanged(shownPath_, path, ratio)) {
            liveTop = std::clamp(changed->first, top, bottom);
            liveBottom = std::clamp(changed->second, liveTop, bottom);
        }
    }
    raster_.reset(width, liveTop, liveBottom - liveTop);
    raster_.addPath(path, ratio);
    coverage_.resize(std::size_t(width) * std::size_t(height));
    shownPath_ = placed ? path : QPainterPath();
    const QRgb *table = gradient_.data();
    const std::uint16_t *keys = stepKeys_.data();
    // Where neither frame's sheen varies from pixel to pixel, an unchanged
    // coverage can only change the picture where the gradient's colour
    // steps moved.
    const bool followSteps = sameColours && index_.step > 0 && shownIndex_.step > 0;
    if (followSteps) {
        // Each step's index times the pixels per index, for the frame.
        const double nowPerIndex = IndexReach(0, index_.step).perIndex;
        const double shownPerIndex = IndexReach(0, shownIndex_.step).perIndex;
        const std::size_t steps = gradientSteps_.size();
        stepReach_.resize(2 * steps);
        // Room for the pixels a run can list (see listStepPixels()).
        positions_.resize(std::size_t(width) + 2 * steps + 2);
        for (std::size_t k = 0; k < steps; ++k) {
            stepReach_[k] = gradientSteps_[k] * nowPerIndex;
            stepReach_[steps + k] = gradientSteps_[k] * shownPerIndex;
        }
    }

    for (int y = 0; y < height; ++y) {
        std::vector<CoverageRaster::Run> &before = sheenRuns_[std::size_t(y)];
        std::uint8_t *coverage = nullptr;
        newRuns_.clear();
        // Whether the row's coverage is the one frame_ was made with: then
        // its runs are the ones kept, read in place.
        bool kept = false;
        if (y >= top && y < bottom) {
            coverage = coverage_.data() + std::size_t(y) * std::size_t(width);
            if (y >= liveTop && y < liveBottom) {
                raster_.takeRow(y, coverage, newRuns_);
            } else {
                kept = true;
            }
        }
        const std::vector<CoverageRaster::Run> &runs = kept ? before : newRuns_;
        if (runs.empty() && before.empty()) {
            continue;
        }
        const auto *below = reinterpret_cast<const QRgb *>(below_.constScanLine(y));
        const auto *middle = reinterpret_cast<const QRgb *>(middle_.constScanLine(y));
        const auto *above = reinterpret_cast<const QRgb *>(above_.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(frame_.scanLine(y));
        std::uint16_t *shown = sheenShown_.data() + std::size_t(y) * std::size_t(width);
        const qint64 rowStart = index_.at(y);
        const qint64 shownRowStart = shownIndex_.at(y);
        // One pixel of the new frame, composed only where its sheen may
        // differ from the one shown: a step's key names its colour only in
        // the gradient it was taken from, and a pixel covered in part is
        // worked out again each time.
        const auto visit = [&](int x, int runCoverage) __attribute__((always_inline)) {
            const int c = runCoverage < 0 ? coverage[x] : runCoverage;
            int index = 0;
            std::uint16_t key = 0;
            if (c != 0) {
                index = tableIndex(rowStart + qint64(x) * index_.step);
                key = c == 255 ? keys[index] : partlyCovered;
            }
            // A pixel covered in part as before changes only with its step.
            if (key != shown[x] ||
                (key == partlyCovered &&
                 !(kept && keys[index] == keys[tableIndex(shownRowStart + qint64(x) * shownIndex_.step)])) ||
                !sameColours) {
                shown[x] = key;
                QRgb sheen = 0;
                if (c != 0) {
                    sheen = table[index];
                    if (c != 255) {
                        sheen = byteMul(sheen, uint(c));
                    }
                }
                out[x] = sheenFramePixel(sheen, below[x], middle[x], above[x]);
            }
        };
        // Both frames' runs together, cut wherever either changes.
        std::size_t i = 0;
        std::size_t j = 0;
        int x = 0;
        while (x < width && (i < before.size() || j < runs.size())) {
            while (i < before.size() && before[i].last <= x) {
                ++i;
            }
            while (j < runs.size() && runs[j].last <= x) {
                ++j;
            }
            const bool inBefore = i < before.size() && before[i].first <= x;
            const bool inNow = j < runs.size() && runs[j].first <= x;
            int end = width;
            if (i < before.size()) {
                end = std::min(end, inBefore ? before[i].last : before[i].first);
            }
            if (j < runs.size()) {
                end = std::min(end, inNow ? runs[j].last : runs[j].first);
            }
            const int was = inBefore ? before[i].coverage : 0;
            const int is = inNow ? runs[j].coverage : 0;
            if (was == 0 && is == 0) {
                // Uncovered in both.
            } else if (followSteps && was == 255 && is == 255) {
                const int from = x;
                const int to = end - 1;
                const auto ends = {tableIndex(rowStart + from * index_.step), tableIndex(rowStart + to * index_.step),
                                   tableIndex(shownRowStart + from * shownIndex_.step),
                                   tableIndex(shownRowStart + to * shownIndex_.step)};
                const int low = std::min(ends);
                const int high = std::max(ends);
                // A pixel changes only if one of the colour steps lies between
                // its old and new index: those after low's step up to
                // high's. A key counts the steps at or before its index.
                const auto k = std::size_t(keys[low] - 1);
                const auto count = std::size_t(keys[high] - keys[low]);
                const std::size_t steps = gradientSteps_.size();
                const double nowBase = IndexReach(rowStart, index_.step).base;
                const double shownBase = IndexReach(shownRowStart, shownIndex_.step).base;
                // How far a step moved is linear in its index, so it moved
                // farthest at one end. Where the spans together would list
                // more pixels than the run holds (the sheen jumped, as when
                // its pass starts over), each pixel is visited once instead.
                const auto moved = [&](std::size_t s) {
                    return std::fabs((nowBase + stepReach_[s]) - (shownBase + stepReach_[steps + s]));
                };
                if (count > 0 &&
                    !(double(count) * (std::max(moved(k), moved(k + count - 1)) + 1) <= double(end - from))) {
                    for (int px = from; px < end; ++px) {
                        visit(px, 255);
                    }
                    x = end;
                    continue;
                }
                int *positions = positions_.data();
                const std::size_t listed = listStepPixels(stepReach_.data() + k, stepReach_.data() + steps + k, count,
                                                          nowBase, shownBase, from, end, positions);
                for (std::size_t n = 0; n < listed; ++n) {
                    visit(positions[n], 255);
                }
            } else {
                for (int px = x; px < end; ++px) {
                    visit(px, is);
                }
            }
            x = end;
        }
        if (!kept) {
            before.swap(newRuns_);
        }
    }
}

QRgb BackgroundPainter::Cache::shownSheen(int pixel) const
{
    const std::uint16_t key = sheenShown_[std::size_t(pixel)];
    if (key == 0) {
        return 0;
    }
    if (key != partlyCovered) {
        // Key 1 is the gradient's first colour, each later key the colour from
        // its step on.
        return gradient_[key == 1 ? 0 : std::size_t(gradientSteps_[std::size_t(key - 2)])];
    }
    // Covered in part, so in one of this frame's runs: the sheen's pass has
    // just visited it.
    const int width = frame_.width();
    const int y = pixel / width;
    const int x = pixel % width;
    for (const CoverageRaster::Run &run : sheenRuns_[std::size_t(y)]) {
        if (x >= run.first && x < run.last) {
            const int c = run.coverage >= 0
                              ? run.coverage
                              : coverage_[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            return byteMul(gradient_[std::size_t(tableIndex(index_.at(y) + qint64(x) * index_.step))], uint(c));
        }
    }
    return 0;
}

void BackgroundPainter::Cache::composeParticles(const BackgroundPainter &painter, QSizeF size)
{
    const double ratio = devicePixelRatio_;
    const QRect canvas = frame_.rect();
    const int width = frame_.width();
    // Every pixel a particle covers now, with its coverage, in drawing order.
    newParticlePixels_.clear();
    std::vector<QRgb> &colours = particleColours_;
    std::vector<std::uint8_t> &coverage = particleCoverage_;
    std::vector<CoverageRaster::Run> &runs = particleRuns_;
    colours.clear();
    if (painter.running()) {
        for (int i = 0; i < particleCount; ++i) {
            const Particle p = painter.particle(i, size);
            const QRect rect = particleDeviceRect(p, ratio, canvas);
            if (rect.isEmpty()) {
                continue;
            }
            QPainterPath &outline = particleOutline_;
            outline.clear();
            outline.addEllipse(p.centre, p.radius, p.radius);
            // Premultiplied as QPainter's solid fills are.
            colours.push_back(qPremultiply(colors::withAlpha(painter.palette_.accent, p.alpha).rgba64()).toArgb32());
            const int dot = int(colours.size()) - 1;
            particleRaster_.reset(rect.width(), 0, rect.height());
            particleRaster_.addPath(outline, ratio, -QPointF(rect.topLeft()));
            coverage.resize(std::size_t(rect.width()));
            for (int y = 0; y < rect.height(); ++y) {
                particleRaster_.takeRow(y, coverage.data(), runs);
                const int rowStart = (rect.top() + y) * width + rect.left();
                for (const CoverageRaster::Run &run : runs) {
                    for (int x = run.first; x < run.last; ++x) {
                        const int c = run.coverage < 0 ? coverage[std::size_t(x)] : run.coverage;
                        if (c != 0) {
                            newParticlePixels_.push_back({rowStart + x, dot, c});
                        }
                    }
                }
            }
        }
    }
    // Where particles overlap, a pixel takes them in their order, as a frame
    // drawn afresh has them.
    std::sort(newParticlePixels_.begin(), newParticlePixels_.end(), [](const ParticlePixel &a, const ParticlePixel &b) {
        return a.pixel != b.pixel ? a.pixel < b.pixel : a.particle < b.particle;
    });
    auto *frame = reinterpret_cast<QRgb *>(frame_.bits());
    const auto *below = reinterpret_cast<const QRgb *>(below_.constBits());
    const auto *middle = reinterpret_cast<const QRgb *>(middle_.constBits());
    const auto *above = reinterpret_cast<const QRgb *>(above_.constBits());
    // The particles lie anywhere on the frame, a few pixels of a few rows
    // each, so nearly every pixel below is a line no other pass brought in:
    // asked for all at once, they arrive together rather than one after
    // another.
    const std::uint16_t *shownKeys = sheenShown_.data();
    int lastLine = -1;
    const auto fetch = [&](int pixel) {
        // Sixteen pixels to a line.
        if (pixel >> 4 == lastLine) {
            return;
        }
        lastLine = pixel >> 4;
        __builtin_prefetch(frame + pixel);
        __builtin_prefetch(below + pixel);
        __builtin_prefetch(middle + pixel);
        __builtin_prefetch(above + pixel);
        __builtin_prefetch(shownKeys + pixel);
    };
    for (const int pixel : particlePixels_) {
        fetch(pixel);
    }
    for (const ParticlePixel &p : newParticlePixels_) {
        fetch(p.pixel);
    }
    // What the sheen's pass leaves at a pixel: the frame without particles.
    const auto sheenFrame = [&](int pixel) {
        return sheenFramePixel(shownSheen(pixel), below[pixel], middle[pixel], above[pixel]);
    };
    // Where particles were and are not now, the frame without them comes
    // back; the sheen's pass has already done so where the sheen changed.
    std::vector<int> &covered = coveredPixels_;
    covered.clear();
    std::size_t j = 0;
    for (std::size_t i = 0; i < newParticlePixels_.size();) {
        const int pixel = newParticlePixels_[i].pixel;
        for (; j < particlePixels_.size() && particlePixels_[j] <= pixel; ++j) {
            if (particlePixels_[j] < pixel) {
                frame[particlePixels_[j]] = sheenFrame(particlePixels_[j]);
            }
        }
        QRgb layers = sourceOver(middle[pixel], sourceOver(shownSheen(pixel), below[pixel]));
        for (; i < newParticlePixels_.size() && newParticlePixels_[i].pixel == pixel; ++i) {
            const QRgb colour = colours[std::size_t(newParticlePixels_[i].particle)];
            const int c = newParticlePixels_[i].coverage;
            layers = sourceOver(c == 255 ? colour : byteMul(colour, uint(c)), layers);
        }
        frame[pixel] = sourceOver(above[pixel], layers);
        covered.push_back(pixel);
    }
    for (; j < particlePixels_.size(); ++j) {
        frame[particlePixels_[j]] = sheenFrame(particlePixels_[j]);
    }
    particlePixels_.swap(covered);
}

void BackgroundPainter::Cache::advance(const BackgroundPainter &painter, QSizeF size)
{
    if (frameShown_ && frameRunning_ == painter.running() && frameValue_ == painter.animationValue()) {
        return;
    }
    const QLinearGradient gradient = painter.sheenGradient(size);
    // The colours change with the theme, which rebuilds the cache, and with
    // running.
    const bool sameColours = frameShown_ && frameRunning_ == painter.running();
    if (!sameColours) {
        gradient_ = gradientTable(gradient.stops());
        gradientSteps_.clear();
        static_assert(gradientTableSize + 1 < partlyCovered, "every step has a key of its own");
        stepKeys_.assign(gradientTableSize, 1);
        for (int i = 1; i < gradientTableSize; ++i) {
            if (gradient_[std::size_t(i)] != gradient_[std::size_t(i - 1)]) {
                gradientSteps_.push_back(i);
            }
            stepKeys_[std::size_t(i)] = std::uint16_t(gradientSteps_.size() + 1);
        }
    }
    // The index at a device pixel's centre, as the raster engine maps it
    // back to the gradient's logical line.
    const double ratio = devicePixelRatio_;
    const QPointF start = gradient.start();
    const QPointF direction = gradient.finalStop() - start;
    const double length = QPointF::dotProduct(direction, direction);
    const double scale = length > 0 ? (gradientTableSize - 1) / length : 0;
    shownIndex_ = index_;
    const double step = direction.x() / ratio * scale * 65536.0;
    const double rowStep = direction.y() / ratio * scale;
    const double origin = QPointF::dotProduct(QPointF(0.5 / ratio, 0.5 / ratio) - start, direction) * scale;
    // A value that is no number gives the sheen no place: only what the last
    // frame showed of it is taken away.
    const bool placed = std::isfinite(step) && std::isfinite(rowStep) && std::isfinite(origin);
    index_ = placed ? IndexLine{origin, rowStep, qint64(std::llround(step))} : IndexLine{};

    composeSheenRows(painter, size, sameColours, placed);
    composeParticles(painter, size);
    frameShown_ = true;
    frameRunning_ = painter.running();
    frameValue_ = painter.animationValue();
}

void BackgroundPainter::paint(QPainter &painter, QSizeF size, Cache &cache, const QRegion &exposed) const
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
    cache.advance(*this, size);
    // In a widget's paint event the frame's pixels are copied in directly:
    // Qt's clip and image handling cost more than the copy itself.
    if (!exposed.isEmpty() && copyIntoDevice(painter, cache.frame_, exposed)) {
        return;
    }
    painter.save();
    if (pixels != QSize(int(size.width() * ratio), int(size.height() * ratio))) {
        // A fractional size: keep the rounded-up frame inside the canvas.
        painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    }
    if (exposed.isEmpty()) {
        drawImageInBands(painter, QPointF(0, 0), cache.frame_);
    } else {
        // One plain rectangle at a time: under it the frame is a row copy,
        // where a clip of several rectangles would make it a fill. Drawn
        // into the rectangle without the clip, a tall part of the frame
        // goes to Qt's worker threads, which costs more CPU in all.
        for (const QRect &rect : exposed) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.drawImage(QPointF(0, 0), cache.frame_);
            painter.restore();
        }
    }
    painter.restore();
}

#include "paint/ring_painter.h"

#include "paint/colors.h"
#include "paint/device_pixels.h"
#include "paint/premultiplied.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <functional>
#include <utility>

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

RingPainter::RingPainter(double progress, bool running, double animationValue, bool tapBurst, bool focusRing)
    : progress_(progress), running_(running), animationValue_(animationValue), tapBurst_(tapBurst),
      focusRing_(focusRing)
{
}

bool RingPainter::shouldRepaint(const RingPainter &old) const
{
    return !(progress_ == old.progress_) || running_ != old.running_ ||
           !(animationValue_ == old.animationValue_) || tapBurst_ != old.tapBurst_ ||
           focusRing_ != old.focusRing_;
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

double RingPainter::focusRadius(QSizeF size)
{
    // Clear of the track's stroke and of the spinner's, well inside the reach
    // of the burst rings, so the widget needs no more room for it.
    return radius(size) + 8;
}

namespace {
// The glow's disc grows from this fraction of the radius over a pass.
constexpr double glowFrom = 0.72;
constexpr double glowGrowth = 0.22;
// The widest stroke on the track: the turning arc.
constexpr double arcWidth = 5.5;
} // namespace

double RingPainter::stillRadius(QSizeF size)
{
    // Two logical pixels hold the rims, a device pixel wide at most, at any
    // pixel ratio from a half up.
    const double r = radius(size);
    return std::max(0.0, std::min(glowFrom * r, r - arcWidth / 2) - 2);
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

namespace {
// The items, each drawn with QPainter; the cache renders its still images
// with the same functions.
void paintBase(QPainter &painter, QSizeF size, bool running)
{
    const QPointF c = RingPainter::centre(size);
    strokeCircle(painter, c, RingPainter::radius(size), colors::withAlpha(trackColour, running ? 0.42 : 0.58), 2.8);
    strokeCircle(painter, c, RingPainter::innerRadius(size), innerColour, 3.2);
}

void paintBurst(QPainter &painter, QSizeF size)
{
    const QPointF c = RingPainter::centre(size);
    const double r = RingPainter::radius(size);
    fillGlow(painter, c, r, 1.24 * r,
             {colors::withAlpha(colors::accentCyan, 0.28), colors::withAlpha(colors::accentIndigo, 0.12),
              QColor::fromRgba(0x00000000)});
    strokeCircle(painter, c, 1.08 * r, colors::withAlpha(colors::accentCyan, 0.55), 3.5);
    strokeCircle(painter, c, 1.25 * r, colors::withAlpha(Qt::white, 0.24), 1.6);
}

void paintCoreGlow(QPainter &painter, QSizeF size, double discRadius)
{
    const QColor cyan = colors::accentCyan;
    fillGlow(painter, RingPainter::centre(size), RingPainter::radius(size), discRadius,
             {colors::withAlpha(cyan, 0.16), colors::withAlpha(cyan, 0.02), QColor::fromRgba(0x00000000)});
}

double ripple(int k, double animationValue)
{
    const double phase = k / 3.0 + animationValue;
    return phase - std::floor(phase);
}

const QColor progressColour = colors::withAlpha(Qt::white, 0.95);

// Light on every theme's dark ground and apart from the cyan of the ring, so
// it reads as focus, not as progress.
const QColor focusColour = colors::withAlpha(Qt::white, 0.9);

// Drawn last and straight, outside the cache: it is one thin circle, and only
// while the button has keyboard focus.
void paintFocusRing(QPainter &painter, QSizeF size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeCircle(painter, RingPainter::centre(size), RingPainter::focusRadius(size), focusColour, 2.0);
    painter.restore();
}
} // namespace

void RingPainter::paint(QPainter &painter, QSizeF size) const
{
    const QPointF c = centre(size);
    const double r = radius(size);
    const QColor cyan = colors::accentCyan;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintBase(painter, size, running_);
    if (tapBurst_) {
        paintBurst(painter, size);
    }
    if (running_) {
        const double a = animationValue_;
        paintCoreGlow(painter, size, (glowFrom + glowGrowth * a) * r);
        for (int k = 0; k < 3; ++k) {
            const double t = ripple(k, a);
            strokeCircle(painter, c, r + 0.22 * t * r, colors::withAlpha(cyan, (1 - t) * 0.2), 2.2);
        }
        strokeArc(painter, c, r, 2 * pi * a - pi / 2, 0.38 * pi, cyan, arcWidth);
        strokeArc(painter, c, r, -pi / 2, 2 * pi * sweepFraction(), progressColour, 4.5);
    }
    if (focusRing_) {
        paintFocusRing(painter, size);
    }
    painter.restore();
}

int RingPainter::overflowMargin(QSizeF size)
{
    return std::max(0, int(std::ceil(reach(size) - std::min(size.width(), size.height()) / 2)));
}

// ---- The cached path ---------------------------------------------------

namespace {
// A colour premultiplied, channels 0..255.
struct Premultiplied {
    float r, g, b, a;
    explicit Premultiplied(const QColor &colour)
    {
        const float alpha = float(colour.alphaF());
        r = float(colour.red()) * alpha;
        g = float(colour.green()) * alpha;
        b = float(colour.blue()) * alpha;
        a = 255.0f * alpha;
    }
};

inline void blend(QRgb &dst, float r, float g, float b, float a)
{
    const float keep = 1.0f - a / 255.0f;
#if defined(__SSE2__)
    // The four channels side by side, with the same float operations in the
    // same order as one at a time: the same pixel, for a fraction of the
    // instructions. Lanes hold blue, green, red, alpha, as a QRgb's bytes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst)), zero), zero);
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_set_ps(a, r, g, b), _mm_mul_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(keep))),
                                  _mm_set1_ps(0.5f));
    const __m128i whole = _mm_cvttps_epi32(sum);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), zero);
    dst = QRgb(_mm_cvtsi128_si32(bytes));
#else
    dst = qRgba(int(r + float(qRed(dst)) * keep + 0.5f), int(g + float(qGreen(dst)) * keep + 0.5f),
                int(b + float(qBlue(dst)) * keep + 0.5f), int(a + float(qAlpha(dst)) * keep + 0.5f));
#endif
}

#if defined(__SSE2__)
// blend() of four pixels side by side, each with the colour times its own
// coverage: the same float operations per channel, so the same pixels. A
// coverage of 0 leaves its pixel as it is (it adds 0, keeps all of it and
// rounds back to the same byte).
inline void blendFour(QRgb *pixels, __m128 coverage, const Premultiplied &c)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
    const __m128i low = _mm_unpacklo_epi8(packed, zero); // pixels 0 and 1, 16 bits a channel
    const __m128i high = _mm_unpackhi_epi8(packed, zero); // pixels 2 and 3
    // Channel by channel across the four pixels.
    const __m128i p0 = _mm_unpacklo_epi16(low, zero);
    const __m128i p1 = _mm_unpackhi_epi16(low, zero);
    const __m128i p2 = _mm_unpacklo_epi16(high, zero);
    const __m128i p3 = _mm_unpackhi_epi16(high, zero);
    __m128 b = _mm_cvtepi32_ps(p0);
    __m128 g = _mm_cvtepi32_ps(p1);
    __m128 r = _mm_cvtepi32_ps(p2);
    __m128 a = _mm_cvtepi32_ps(p3);
    _MM_TRANSPOSE4_PS(b, g, r, a);
    const __m128 alpha = _mm_mul_ps(_mm_set1_ps(c.a), coverage);
    const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(alpha, _mm_set1_ps(255.0f)));
    const __m128 half = _mm_set1_ps(0.5f);
    b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(c.b), coverage), _mm_mul_ps(b, keep)), half);
    g = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(c.g), coverage), _mm_mul_ps(g, keep)), half);
    r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(c.r), coverage), _mm_mul_ps(r, keep)), half);
    a = _mm_add_ps(_mm_add_ps(alpha, _mm_mul_ps(a, keep)), half);
    _MM_TRANSPOSE4_PS(b, g, r, a);
    // Back to bytes: each vector is now one pixel's blue, green, red, alpha.
    const __m128i w01 = _mm_packs_epi32(_mm_cvttps_epi32(b), _mm_cvttps_epi32(g));
    const __m128i w23 = _mm_packs_epi32(_mm_cvttps_epi32(r), _mm_cvttps_epi32(a));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels), _mm_packus_epi16(w01, w23));
}
#endif

inline float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

inline float cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Offsets from the centre, in device pixels, that hold every pixel a stroke
// can touch.
struct Box {
    float left, top, right, bottom;
};

using Columns = RingPainter::Cache::Columns;

// `columns` widened to hold [from, to).
inline void widen(Columns &columns, int from, int to)
{
    if (from >= to) {
        return;
    }
    if (columns.from >= columns.to) {
        columns = {from, to};
    } else {
        columns = {std::min(columns.from, from), std::max(columns.to, to)};
    }
}

// Hands each row of the band around (cx, cy) that reaches [inner, outer],
// widened for the anti-aliased rims, and `box` around the centre
// (device pixels) to `visitRow` as (pixels, py, left, right, xi): the row's
// offset from the centre, its first and last pixel, and the half width of the
// hole inside the band (not above 0 where the row passes no hole). Each row's
// `touched` columns (where given) are widened to the pixels handed over.
template <class VisitRow>
void forBandRows(QImage &image, std::vector<Columns> *touched, float cx, float cy, float inner, float outer,
                 const Box &box, VisitRow visitRow)
{
    // A pixel takes some coverage only where its centre lies less than half
    // a pixel outside the band's edges; the rest is slack for the rounding
    // of the bounds' own float arithmetic.
    constexpr float rim = 0.55f;
    const float reachOut = outer + rim;
    const float reachIn = inner - rim;
    const int top = std::max(0, int(std::floor(cy + std::max(-reachOut, box.top))));
    const int bottom = std::min(image.height() - 1, int(std::ceil(cy + std::min(reachOut, box.bottom))));
    const int boxLeft = int(std::floor(cx + box.left));
    const int boxRight = int(std::ceil(cx + box.right));
    // Once, not per row: scanLine() checks whether the image must detach.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        const float py = float(y) + 0.5f - cy;
        if (std::fabs(py) > reachOut) {
            continue;
        }
        const float xo = std::sqrt(reachOut * reachOut - py * py);
        const float xi = reachIn > std::fabs(py) ? std::sqrt(reachIn * reachIn - py * py) : -1.0f;
        auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
        const int left = std::max({0, int(std::floor(cx - xo)), boxLeft});
        const int right = std::min({image.width() - 1, int(std::ceil(cx + xo)), boxRight});
        if (touched != nullptr) {
            widen((*touched)[std::size_t(y)], left, right + 1);
        }
        visitRow(row, py, left, right, xi);
    }
}

// A circle or an open arc of `radius` stroked `width` wide: angles clockwise
// from 3 o'clock; a sweep of 2 pi or more is the full circle; round caps or
// none. `touched` as forBandRows() takes it.
void strokeBand(QImage &image, std::vector<Columns> *touched, float cx, float cy, float radius, float width,
                const QColor &colour, double start, double sweep, bool roundCaps)
{
    if (sweep <= 0) {
        return;
    }
    const Premultiplied c(colour);
    const float half = width / 2;
    const float outer = radius + half;
    const float inner = radius - half;
    const bool full = sweep >= 2 * pi;
    const float sx = float(std::cos(start));
    const float sy = float(std::sin(start));
    const float ex = float(std::cos(start + sweep));
    const float ey = float(std::sin(start + sweep));
    const bool wide = sweep > pi;
    // An arc touches only the box around its ends and the extremes of the
    // circle it passes; the rest of the band is left unvisited.
    Box box{-outer - 2, -outer - 2, outer + 2, outer + 2};
    if (!full) {
        const float reach = half + 2.0f;
        box = {radius * std::min(sx, ex) - reach, radius * std::min(sy, ey) - reach,
               radius * std::max(sx, ex) + reach, radius * std::max(sy, ey) + reach};
        const double end = start + sweep;
        for (double extreme = std::ceil(start / (pi / 2)) * (pi / 2); extreme <= end; extreme += pi / 2) {
            const float x = float(std::cos(extreme)) * outer;
            const float y = float(std::sin(extreme)) * outer;
            box = {std::min(box.left, x - 2), std::min(box.top, y - 2), std::max(box.right, x + 2),
                   std::max(box.bottom, y + 2)};
        }
    }
    // Only pixels next to an end can take a cap's coverage.
    const float capReach = half + 1.0f;
    const float caps[2][2] = {{radius * sx, radius * sy}, {radius * ex, radius * ey}};
    const auto coverageAt = [&](float px, float py, float d) {
        float coverage = clamp01(outer - d + 0.5f) - clamp01(inner - d + 0.5f);
        if (!full) {
            const bool inside = wide ? !(cross(ex, ey, px, py) > 0 && cross(px, py, sx, sy) > 0)
                                     : (cross(sx, sy, px, py) >= 0 && cross(px, py, ex, ey) >= 0);
            if (!inside) {
                coverage = 0;
            }
            if (roundCaps) {
                for (const auto &[capX, capY] : caps) {
                    const float dx = px - capX;
                    const float dy = py - capY;
                    if (std::fabs(dx) < capReach && std::fabs(dy) < capReach) {
                        coverage = std::max(coverage, clamp01(half - std::sqrt(dx * dx + dy * dy) + 0.5f));
                    }
                }
            }
        }
        return coverage;
    };
    forBandRows(image, touched, cx, cy, inner, outer, box, [&](QRgb *row, float py, int left, int right, float xi) {
        int x = left;
#if defined(__SSE2__)
        // Four pixels at a time, with the same float operations as
        // coverageAt(), so the same coverage; a pixel in the hole is left as
        // it is, as the walk below skips it.
        const __m128 half4 = _mm_set1_ps(0.5f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 signBit = _mm_set1_ps(-0.0f);
        const __m128 centre = _mm_set1_ps(cx);
        const __m128 pySquared = _mm_set1_ps(py * py);
        const __m128 outerEdge = _mm_set1_ps(outer);
        const __m128 innerEdge = _mm_set1_ps(inner);
        const __m128 hole = _mm_set1_ps(xi);
        const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
        const auto clamp4 = [&](__m128 v) { return _mm_min_ps(_mm_max_ps(v, zero), one); };
        // The caps this row passes near, with their dy squared.
        int capCount = 0;
        float capX[2];
        float capDySquared[2];
        if (!full && roundCaps) {
            for (const auto &[cX, cY] : caps) {
                const float dy = py - cY;
                if (std::fabs(dy) < capReach) {
                    capX[capCount] = cX;
                    capDySquared[capCount++] = dy * dy;
                }
            }
        }
        for (; x + 3 <= right;) {
            const __m128 px =
                _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), lanes)), half4), centre);
            const __m128 inHole = xi > 0 ? _mm_cmplt_ps(_mm_andnot_ps(signBit, px), hole) : zero;
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(px, px), pySquared));
            __m128 coverage = _mm_sub_ps(clamp4(_mm_add_ps(_mm_sub_ps(outerEdge, d), half4)),
                                         clamp4(_mm_add_ps(_mm_sub_ps(innerEdge, d), half4)));
            if (!full) {
                __m128 inside;
                if (wide) {
                    const __m128 afterEnd = _mm_cmpgt_ps(_mm_sub_ps(_mm_set1_ps(ex * py), _mm_mul_ps(_mm_set1_ps(ey), px)), zero);
                    const __m128 beforeStart =
                        _mm_cmpgt_ps(_mm_sub_ps(_mm_mul_ps(px, _mm_set1_ps(sy)), _mm_set1_ps(py * sx)), zero);
                    inside = _mm_andnot_ps(_mm_and_ps(afterEnd, beforeStart), _mm_castsi128_ps(_mm_set1_epi32(-1)));
                } else {
                    const __m128 afterStart =
                        _mm_cmpge_ps(_mm_sub_ps(_mm_set1_ps(sx * py), _mm_mul_ps(_mm_set1_ps(sy), px)), zero);
                    const __m128 beforeEnd =
                        _mm_cmpge_ps(_mm_sub_ps(_mm_mul_ps(px, _mm_set1_ps(ey)), _mm_set1_ps(py * ex)), zero);
                    inside = _mm_and_ps(afterStart, beforeEnd);
                }
                coverage = _mm_and_ps(inside, coverage);
                for (int k = 0; k < capCount; ++k) {
                    const __m128 dx = _mm_sub_ps(px, _mm_set1_ps(capX[k]));
                    const __m128 near = _mm_cmplt_ps(_mm_andnot_ps(signBit, dx), _mm_set1_ps(capReach));
                    const __m128 cap = clamp4(_mm_add_ps(
                        _mm_sub_ps(_mm_set1_ps(half), _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(capDySquared[k])))),
                        half4));
                    coverage = _mm_or_ps(_mm_and_ps(near, _mm_max_ps(coverage, cap)), _mm_andnot_ps(near, coverage));
                }
            }
            coverage = _mm_andnot_ps(inHole, coverage);
            if (_mm_movemask_ps(_mm_cmpgt_ps(coverage, zero)) != 0) {
                blendFour(row + x, coverage, c);
            }
            if (_mm_movemask_ps(inHole) == 0xF) {
                // Every pixel from here to the far side of the hole lies in
                // it, as the walk below skips them.
                x = std::max(x + 4, int(std::floor(cx + xi)) - 1);
            } else {
                x += 4;
            }
        }
#endif
        for (; x <= right; ++x) {
            const float px = float(x) + 0.5f - cx;
            if (xi > 0 && std::fabs(px) < xi) {
                x = std::max(x, int(std::floor(cx + xi)) - 1); // skip the hole
                continue;
            }
            const float coverage = coverageAt(px, py, std::sqrt(px * px + py * py));
            if (coverage > 0) {
                blend(row[x], c.r * coverage, c.g * coverage, c.b * coverage, c.a * coverage);
            }
        }
    });
}

// One row of a disc of `radius` around (cx, cy) on an image `width` wide:
// the pixels it touches, and those whose centres lie within radius - 1, which
// it covers fully (none where solidLeft > solidRight).
struct DiscRow {
    bool touched = false;
    float py = 0;
    int left = 0;
    int right = -1;
    int solidLeft = 0;
    int solidRight = -1;
};

DiscRow discRow(int y, int width, float cx, float cy, float radius)
{
    const float reach = radius + 1.0f;
    const float solid = radius - 1.0f;
    DiscRow row;
    row.py = float(y) + 0.5f - cy;
    if (std::fabs(row.py) > reach) {
        return row;
    }
    row.touched = true;
    const float xo = std::sqrt(reach * reach - row.py * row.py);
    const float xs = solid > std::fabs(row.py) ? std::sqrt(solid * solid - row.py * row.py) : -1.0f;
    row.left = std::max(0, int(std::floor(cx - xo)));
    row.right = std::min(width - 1, int(std::ceil(cx + xo)));
    row.solidLeft = xs > 0 ? std::max(row.left, int(std::ceil(cx - xs - 0.5f))) : row.right + 1;
    row.solidRight = xs > 0 ? std::min(row.right, int(std::floor(cx + xs - 0.5f))) : row.right;
    return row;
}

// The pixels of [from, to) outside [holeFrom, holeTo), as up to two runs.
template <class Run>
void around(int from, int to, int holeFrom, int holeTo, Run run)
{
    if (holeFrom >= holeTo) {
        if (from < to) {
            run(from, to);
        }
        return;
    }
    if (from < std::min(to, holeFrom)) {
        run(from, std::min(to, holeFrom));
    }
    if (std::max(from, holeTo) < to) {
        run(std::max(from, holeTo), to);
    }
}

// `source` laid over `image` inside a disc of `radius` around (cx, cy); the
// inside of each row is a plain premultiplied source-over, only the two rim
// pixels of a row are weighted by their coverage. With `composed` (`source`
// already laid over `image` everywhere), the inside is copied from it, except
// where `image` already holds it: the inside of a disc of `heldRadius` (none
// where it is not above 0). Each row's `touched` columns are widened to the
// disc's.
void blendDisc(QImage &image, std::vector<Columns> &touched, const QImage &source, float cx, float cy, float radius,
               const QImage *composed = nullptr, float heldRadius = 0)
{
    const float reach = radius + 1.0f;
    const int top = std::max(0, int(std::floor(cy - reach)));
    const int bottom = std::min(image.height() - 1, int(std::ceil(cy + reach)));
    // Where the inside is copied, `source` is read only at the rim: a line
    // or two a row that no earlier pass brought in. Fetched some rows ahead
    // (the rim moves little from row to row), those reads overlap instead of
    // waiting one after another.
    constexpr int ahead = 8;
    const uchar *const sourceBits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        const DiscRow disc = discRow(y, image.width(), cx, cy, radius);
        if (!disc.touched) {
            continue;
        }
        if (y + ahead <= bottom) {
            const auto *later = reinterpret_cast<const QRgb *>(sourceBits + (y + ahead) * sourceStride);
            __builtin_prefetch(later + disc.left);
            __builtin_prefetch(later + disc.right);
        }
        widen(touched[std::size_t(y)], disc.left, disc.right + 1);
        const float py = disc.py;
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        const int right = disc.right;
        const int solidLeft = disc.solidLeft;
        const int solidRight = disc.solidRight;
        for (int x = disc.left; x <= right; ++x) {
            if (x == solidLeft) {
                if (composed != nullptr) {
                    const auto *done = reinterpret_cast<const QRgb *>(composed->constScanLine(y));
                    const DiscRow held = heldRadius > 0 ? discRow(y, image.width(), cx, cy, heldRadius) : DiscRow();
                    around(x, solidRight + 1, held.solidLeft, held.solidRight + 1,
                           [&](int first, int end) { std::copy(done + first, done + end, row + first); });
                    x = solidRight + 1;
                } else {
                    for (; x <= solidRight; ++x) {
                        row[x] = sourceOver(from[x], row[x]);
                    }
                }
                if (x > right) {
                    break;
                }
            }
            const QRgb s = from[x];
            if (qAlpha(s) == 0) {
                continue;
            }
            const float px = float(x) + 0.5f - cx;
            const float coverage = clamp01(radius - std::sqrt(px * px + py * py) + 0.5f);
            if (coverage > 0) {
                blend(row[x], float(qRed(s)) * coverage, float(qGreen(s)) * coverage, float(qBlue(s)) * coverage,
                      float(qAlpha(s)) * coverage);
            }
        }
    }
}

// `image` made `base` again except inside a disc that blendDisc() will then
// copy from its composed picture: that inside is written once a frame, not
// twice. Only the columns that hold anything are written: the base's are
// copied, the rest of what the last frame touched is cleared, and each row's
// columns become the base's.
void restoreAroundDisc(QImage &image, std::vector<Columns> &columns, const QImage &base,
                       const std::vector<Columns> &baseColumns, float cx, float cy, float radius)
{
    for (int y = 0; y < image.height(); ++y) {
        const DiscRow disc = discRow(y, image.width(), cx, cy, radius);
        const int holeFrom = disc.touched ? disc.solidLeft : 0;
        const int holeTo = disc.touched ? disc.solidRight + 1 : 0;
        const auto *from = reinterpret_cast<const QRgb *>(base.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        const Columns was = columns[std::size_t(y)];
        const Columns kept = baseColumns[std::size_t(y)];
        // What the last frame touched left and right of the base's columns.
        around(was.from, was.to, kept.from, kept.to, [&](int first, int end) {
            around(first, end, holeFrom, holeTo, [&](int a, int b) { std::fill(to + a, to + b, QRgb(0)); });
        });
        around(kept.from, kept.to, holeFrom, holeTo,
               [&](int first, int end) { std::copy(from + first, from + end, to + first); });
        columns[std::size_t(y)] = kept;
    }
}

QImage layer(QSizeF size, int margin, double ratio, const std::function<void(QPainter &)> &draw)
{
    QImage image = transparentImage(size + QSizeF(2 * margin, 2 * margin), ratio);
    if (draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        draw(p);
    }
    return image;
}
} // namespace

void RingPainter::strokeArcOnto(QImage &image, QPointF centre, double radius, double width, const QColor &colour,
                                double start, double sweep)
{
    strokeBand(image, nullptr, float(centre.x()), float(centre.y()), float(radius), float(width), colour, start, sweep,
               true);
}

bool RingPainter::Cache::isValidFor(QSizeF size, double devicePixelRatio) const
{
    return !frame_.isNull() && size_ == size && devicePixelRatio_ == devicePixelRatio;
}

void RingPainter::Cache::rebuild(QSizeF size, double devicePixelRatio)
{
    const int m = overflowMargin(size);
    const double ratio = devicePixelRatio;
    idleBase_ = layer(size, m, ratio, [&](QPainter &p) { paintBase(p, size, false); });
    runningBase_ = layer(size, m, ratio, [&](QPainter &p) { paintBase(p, size, true); });
    burst_ = layer(size, m, ratio, [&](QPainter &p) { paintBurst(p, size); });
    // The glow's colours end at R, so the largest disc (0.94 R) holds all of it.
    coreGlow_ = layer(size, m, ratio, [&](QPainter &p) { paintCoreGlow(p, size, radius(size)); });
    // The running frame's inside of the glow's disc, composed once.
    glowOverBase_ = runningBase_;
    for (int y = 0; y < glowOverBase_.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(glowOverBase_.scanLine(y));
        const auto *from = reinterpret_cast<const QRgb *>(coreGlow_.constScanLine(y));
        for (int x = 0; x < glowOverBase_.width(); ++x) {
            row[x] = sourceOver(from[x], row[x]);
        }
    }
    baseColumns_.assign(std::size_t(runningBase_.height()), {});
    for (int y = 0; y < runningBase_.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(runningBase_.constScanLine(y));
        for (int x = 0; x < runningBase_.width(); ++x) {
            if (row[x] != 0) {
                widen(baseColumns_[std::size_t(y)], x, x + 1);
            }
        }
    }
    frame_ = layer(size, m, ratio, {});
    frameColumns_.assign(std::size_t(frame_.height()), {});
    heldRadius_ = 0;
    size_ = size;
    devicePixelRatio_ = devicePixelRatio;
    margin_ = m;
    ++rebuilds_;
}

void RingPainter::paint(QPainter &painter, QSizeF size, Cache &cache) const
{
    const double ratio = deviceRatio(painter);
    if (!landsOnWholePixels(painter) || size.isEmpty()) {
        paint(painter, size);
        return;
    }
    if (!cache.isValidFor(size, ratio)) {
        cache.rebuild(size, ratio);
    }
    QImage &frame = cache.frame_;
    const QImage &base = running_ ? cache.runningBase_ : cache.idleBase_;
    const QPointF c = (centre(size) + QPointF(cache.margin_, cache.margin_)) * ratio;
    const float cx = float(c.x());
    const float cy = float(c.y());
    const double r = radius(size) * ratio;
    const double a = animationValue_;
    const float glowRadius = float((glowFrom + glowGrowth * a) * r);
    // Under a tap's burst the base is no longer the running one alone.
    const bool glowComposed = running_ && !tapBurst_;
    std::vector<Columns> &columns = cache.frameColumns_;
    if (glowComposed) {
        restoreAroundDisc(frame, columns, base, cache.baseColumns_, cx, cy, glowRadius);
    } else {
        std::copy_n(base.constBits(), base.sizeInBytes(), frame.bits());
        // The idle base and the burst are not followed column by column.
        std::fill(columns.begin(), columns.end(), Columns{0, frame.width()});
    }
    if (tapBurst_) {
        QPainter p(&frame);
        p.drawImage(QPointF(0, 0), cache.burst_);
    }
    float held = 0;
    if (running_) {
        const QColor cyan = colors::accentCyan;
        blendDisc(frame, columns, cache.coreGlow_, cx, cy, glowRadius, glowComposed ? &cache.glowOverBase_ : nullptr,
                  glowComposed ? cache.heldRadius_ : 0);
        // The inside of the glow's disc is the composed picture until a
        // stroke reaches in; a stroke leaves every pixel a pixel or more
        // inside its inner edge as it is.
        held = glowRadius;
        const auto stroke = [&](double radius, double width, const QColor &colour, double start, double sweep,
                                bool roundCaps) {
            strokeBand(frame, &columns, cx, cy, float(radius), float(width), colour, start, sweep, roundCaps);
            held = std::min(held, float(radius - width / 2));
        };
        for (int k = 0; k < 3; ++k) {
            const double t = ripple(k, a);
            stroke(r + 0.22 * t * r, 2.2 * ratio, colors::withAlpha(cyan, (1 - t) * 0.2), 0, 2 * pi, false);
        }
        stroke(r, arcWidth * ratio, cyan, 2 * pi * a - pi / 2, 0.38 * pi, true);
        stroke(r, 4.5 * ratio, progressColour, -pi / 2, 2 * pi * sweepFraction(), true);
    }
    // A hundredth of a pixel short of the bound, against the rounding of the
    // strokes' own float arithmetic.
    cache.heldRadius_ = glowComposed ? held - 0.01f : 0;
    drawImageInBands(painter, QPointF(-cache.margin_, -cache.margin_), frame, [&](int top, int rows) {
        Columns band;
        for (int y = top; y < top + rows; ++y) {
            widen(band, columns[std::size_t(y)].from, columns[std::size_t(y)].to);
        }
        return std::pair(band.from, band.to);
    });
    if (focusRing_) {
        paintFocusRing(painter, size);
    }
}

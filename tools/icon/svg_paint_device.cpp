/*
 * Turns what a QPainter draws into the text of an SVG document. The painter's calls reach an
 * engine that maps paths to device coordinates, turns strokes into filled outlines and appends the
 * results to two growing strings, definitions and body elements, which the device joins on
 * request. Transform, pen, brush and opacity are read from the painter's state at each draw, while
 * the clip is tracked as state updates arrive. A feature the engine cannot express records an
 * error and painting goes on, so a caller has to check the error before using the document.
 */
#include "svg_paint_device.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Fixed notation with three decimals, then trimmed: 0.5 goes from "0.500" to "0.5", and 12 from
// "12.000" through "12." to "12". The point is still there while zeros are chopped, so 100 keeps
// its own zeros.
QString number(double value)
{
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    // A tiny negative such as -0.0001 rounds to "-0.000" and is trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// No closing command is written: the result is used for fills and clips, where SVG closes open
// subpaths by itself.
QString pathData(const QPainterPath &path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            data += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic curve as three elements in a row: the first control point here,
            // then two data elements with the second control point and the end point.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                        .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            // Skips the two data elements just used; the loop's own increment then moves to the
            // next command.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return data;
}

QString colorText(const QColor &color)
{
    // Gives #rrggbb without the alpha, which callers write as a separate opacity attribute.
    return color.toRgb().name(QColor::HexRgb);
}

QString matrixText(const QTransform &t)
{
    // Qt's m11, m12, m21, m22, dx, dy are SVG's a, b, c, d, e, f in that order, so nothing is
    // transposed.
    return QStringLiteral("matrix(%1 %2 %3 %4 %5 %6)")
        .arg(number(t.m11()), number(t.m12()), number(t.m21()), number(t.m22()), number(t.dx()), number(t.dy()));
}

// The gradient's colour at `t`, its components interpolated one by one
// between the neighbouring stops and held beyond the end stops, as SVG does.
QColor colorAt(const QGradientStops &stops, double t)
{
    // Needs at least one stop, and stops in ascending order of position.
    if (t <= stops.first().first) {
        return stops.first().second;
    }
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const auto &[p0, c0] = stops[i - 1];
            const auto &[p1, c1] = stops[i];
            // For stops at 0 and 0.5 and t = 0.125, f is 0.25: a quarter of the way from the first
            // colour to the second.
            const double f = p1 > p0 ? (t - p0) / (p1 - p0) : 1.0;
            const auto mix = [f](float a, float b) { return float(a + (b - a) * f); };
            return QColor::fromRgbF(mix(c0.redF(), c1.redF()), mix(c0.greenF(), c1.greenF()),
                                    mix(c0.blueF(), c1.blueF()), mix(c0.alphaF(), c1.alphaF()));
        }
    }
    return stops.last().second;
}

} // namespace

// Collects the SVG text for one SvgPaintDevice, which reads the three public strings directly.
// Neither begin() nor end() resets anything, so several painters used one after another add to the
// same document.
class SvgPaintEngine : public QPaintEngine {
public:
    // Claiming all features makes QPainter pass gradients, transforms and opacity on as they are
    // instead of emulating them.
    SvgPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &s) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { fail(QStringLiteral("a pixmap")); }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        fail(QStringLiteral("an image"));
    }

    QString defs_;
    QString body_;
    QString error_;

private:
    void draw(const QPainterPath &path, bool fillIt);
    void fill(const QPainterPath &shape, const QBrush &brush, const QTransform &brushTransform);
    QString paintFor(const QBrush &brush, const QTransform &brushTransform);
    void conicalFill(const QPainterPath &shape, const QConicalGradient &gradient, const QTransform &gradientTransform);
    QString clipAttribute();
    // One counter serves all prefixes, so ids stay unique across the document: a clip1 may be
    // followed by linear2.
    QString newId(const char *prefix) { return QString::fromLatin1(prefix) + QString::number(++lastId_); }
    void stops(const QGradient &gradient);
    void fail(const QString &what)
    {
        // Keeps the first failure; later ones do not overwrite it.
        if (error_.isEmpty()) {
            error_ = QStringLiteral("cannot keep %1 as SVG vectors").arg(what);
        }
    }

    // The clip in device coordinates, like the paths written to the body. It is kept while
    // clipping is switched off, so it can be switched on again.
    QPainterPath clip_;
    bool clipEnabled_ = false;
    // The id under which clip_ was written to the definitions, or empty when the current clip has
    // not been written yet.
    QString clipId_;
    int lastId_ = 0;
};

void SvgPaintEngine::updateState(const QPaintEngineState &s)
{
    // Only the blend mode and the clip need handling here; the drawing code reads the rest from
    // the engine's state when it needs it.
    const DirtyFlags dirty = s.state();
    if (dirty & DirtyCompositionMode && s.compositionMode() != QPainter::CompositionMode_SourceOver) {
        fail(QStringLiteral("a composition mode other than source-over"));
    }
    if (dirty & (DirtyClipPath | DirtyClipRegion)) {
        QPainterPath path;
        if (dirty & DirtyClipPath) {
            path = s.clipPath();
        } else {
            path.addRegion(s.clipRegion());
        }
        // The clip is given in the coordinates in force when it was set, which
        // are the state's current ones: QPainter hands it over at once.
        path = s.transform().map(path);
        switch (s.clipOperation()) {
        case Qt::NoClip:
            clip_ = QPainterPath();
            clipEnabled_ = false;
            break;
        case Qt::ReplaceClip:
            clip_ = path;
            clipEnabled_ = true;
            break;
        case Qt::IntersectClip:
            // With no clip in force there is nothing to intersect with, so the new path becomes
            // the whole clip.
            clip_ = clipEnabled_ ? clip_.intersected(path) : path;
            clipEnabled_ = true;
            break;
        }
        // The definition already written belongs to the old clip and may be used by earlier
        // elements, so it stays; the next fill writes a new one under a new id.
        clipId_.clear();
    }
    // Comes after the clip operation, so the state's own flag has the last word. The id is left
    // alone because the clip's shape has not changed.
    if (dirty & DirtyClipEnabled) {
        clipEnabled_ = s.isClipEnabled();
    }
}

QString SvgPaintEngine::clipAttribute()
{
    // The definition is written on first use and shared by later fills until the clip changes. The
    // returned text starts with a space so that it can follow another attribute or a tag name
    // directly.
    if (!clipEnabled_) {
        return {};
    }
    if (clipId_.isEmpty()) {
        clipId_ = newId("clip");
        defs_ += QStringLiteral("<clipPath id=\"%1\"><path d=\"%2\" clip-rule=\"%3\"/></clipPath>\n")
                     .arg(clipId_, pathData(clip_),
                          clip_.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd"));
    }
    return QStringLiteral(" clip-path=\"url(#%1)\"").arg(clipId_);
}

void SvgPaintEngine::drawPath(const QPainterPath &path)
{
    draw(path, true);
}

void SvgPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    // A single point makes no line and encloses no area.
    if (count < 2) {
        return;
    }
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) {
        path.lineTo(points[i]);
    }
    if (mode != PolylineMode) {
        path.closeSubpath();
    }
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    // A polyline is stroked only, even when the painter has a brush set.
    draw(path, mode != PolylineMode);
}

void SvgPaintEngine::draw(const QPainterPath &path, bool fillIt)
{
    // The fill goes out before the stroke, so the stroke lies on top as QPainter paints it.
    const QTransform t = state->transform();
    if (!t.isAffine()) {
        fail(QStringLiteral("a perspective transform"));
        return;
    }
    const QBrush brush = state->brush();
    if (fillIt && brush.style() != Qt::NoBrush) {
        QPainterPath shape = t.map(path);
        shape.setFillRule(path.fillRule());
        // With Qt's row vectors the left factor applies first: the brush's own transform, then the
        // painter's, which takes the gradient to device coordinates along with the shape.
        fill(shape, brush, brush.transform() * t);
    }
    const QPen pen = state->pen();
    if (pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush) {
        QPainterPathStroker stroker(pen);
        QPainterPath outline;
        if (pen.isCosmetic()) {
            stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 1.0);
            outline = stroker.createStroke(t.map(path));
        } else {
            outline = t.map(stroker.createStroke(path));
        }
        // A stroke's outline can overlap itself at joins and crossings; the even-odd rule would
        // leave holes there.
        outline.setFillRule(Qt::WindingFill);
        fill(outline, pen.brush(), pen.brush().transform() * t);
    }
}

void SvgPaintEngine::stops(const QGradient &gradient)
{
    for (const auto &[position, color] : gradient.stops()) {
        // Only the colour's own alpha goes into the stop. The painter's opacity is put on the
        // element that uses the gradient, and SVG multiplies the two.
        defs_ += QStringLiteral("<stop offset=\"%1\" stop-color=\"%2\" stop-opacity=\"%3\"/>")
                     .arg(number(position), colorText(color), number(color.alphaF()));
    }
}

// Returns the fill attributes for a path element, adding a gradient definition if one is needed.
// An empty result means the brush could not be expressed and the error is set, so the caller must
// not write the element.
QString SvgPaintEngine::paintFor(const QBrush &brush, const QTransform &brushTransform)
{
    // The gradient is null for a solid brush. Other coordinate modes tie the gradient to the shape
    // or the device, while the definitions below take its numbers as plain user coordinates.
    const QGradient *gradient = brush.gradient();
    if (gradient != nullptr && gradient->coordinateMode() != QGradient::LogicalMode) {
        fail(QStringLiteral("a gradient not in logical coordinates"));
        return {};
    }
    const auto spread = [](const QGradient *g) {
        switch (g->spread()) {
        case QGradient::ReflectSpread:
            return QStringLiteral("reflect");
        case QGradient::RepeatSpread:
            return QStringLiteral("repeat");
        case QGradient::PadSpread:
            break;
        }
        return QStringLiteral("pad");
    };
    switch (brush.style()) {
    case Qt::SolidPattern:
        // A solid fill has one alpha, so colour and painter opacity are multiplied here: 0.5 and
        // 0.5 give 0.25.
        return QStringLiteral("fill=\"%1\" fill-opacity=\"%2\"")
            .arg(colorText(brush.color()), number(brush.color().alphaF() * state->opacity()));
    case Qt::LinearGradientPattern: {
        const auto *linear = static_cast<const QLinearGradient *>(gradient);
        const QString id = newId("linear");
        // Body elements carry no transform, so user space is the device space, and
        // gradientTransform alone places the gradient there.
        defs_ += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" y1=\"%3\" x2=\"%4\" "
                                "y2=\"%5\" gradientTransform=\"%6\" spreadMethod=\"%7\">")
                     .arg(id, number(linear->start().x()), number(linear->start().y()), number(linear->finalStop().x()),
                          number(linear->finalStop().y()), matrixText(brushTransform), spread(gradient));
        stops(*gradient);
        defs_ += QStringLiteral("</linearGradient>\n");
        return QStringLiteral("fill=\"url(#%1)\" fill-opacity=\"%2\"").arg(id, number(state->opacity()));
    }
    case Qt::RadialGradientPattern: {
        const auto *radial = static_cast<const QRadialGradient *>(gradient);
        const QString id = newId("radial");
        // A focal radius needs SVG 2; leave the attribute out when there is none.
        const QString focalRadius = radial->focalRadius() > 0
                                        ? QStringLiteral(" fr=\"%1\"").arg(number(radial->focalRadius()))
                                        : QString();
        defs_ += QStringLiteral("<radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" cx=\"%2\" cy=\"%3\" r=\"%4\" "
                                "fx=\"%5\" fy=\"%6\"%7 gradientTransform=\"%8\" spreadMethod=\"%9\">")
                     .arg(id, number(radial->center().x()), number(radial->center().y()), number(radial->radius()),
                          number(radial->focalPoint().x()), number(radial->focalPoint().y()), focalRadius,
                          matrixText(brushTransform), spread(gradient));
        stops(*gradient);
        defs_ += QStringLiteral("</radialGradient>\n");
        return QStringLiteral("fill=\"url(#%1)\" fill-opacity=\"%2\"").arg(id, number(state->opacity()));
    }
    default:
        fail(QStringLiteral("a pattern or texture brush"));
        return {};
    }
}

void SvgPaintEngine::fill(const QPainterPath &shape, const QBrush &brush, const QTransform &brushTransform)
{
    if (shape.isEmpty()) {
        return;
    }
    // Has to be caught before paintFor(), which would treat a conical brush as unsupported.
    if (brush.style() == Qt::ConicalGradientPattern) {
        conicalFill(shape, *static_cast<const QConicalGradient *>(brush.gradient()), brushTransform);
        return;
    }
    const QString paint = paintFor(brush, brushTransform);
    if (paint.isEmpty()) {
        return;
    }
    body_ += QStringLiteral("<path d=\"%1\" fill-rule=\"%2\" %3%4/>\n")
                 .arg(pathData(shape),
                      shape.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd"), paint,
                      clipAttribute());
}

// Approximates the sweep with flat-coloured triangles around the centre, built in the gradient's
// coordinates and then mapped to the device like the shape.
void SvgPaintEngine::conicalFill(const QPainterPath &shape, const QConicalGradient &gradient,
                                 const QTransform &gradientTransform)
{
    // The inverse is needed below to bring the shape's bounds into the gradient's coordinates.
    if (gradient.coordinateMode() != QGradient::LogicalMode || !gradientTransform.isInvertible()) {
        fail(QStringLiteral("this conical gradient"));
        return;
    }
    // The shape is the clip of its own group; the group holds one wedge per
    // step of the turn, each in the gradient's colour at its middle. Wedges
    // that are opaque overlap their neighbours a little, so no seam of the
    // background shows between them where the renderer smooths their edges.
    const QString shapeClip = newId("shape");
    defs_ += QStringLiteral("<clipPath id=\"%1\"><path d=\"%2\" clip-rule=\"%3\"/></clipPath>\n")
                 .arg(shapeClip, pathData(shape),
                      shape.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd"));
    const QGradientStops colorStops = gradient.stops();
    // A single translucent stop turns the overlap off, since overlapping translucent wedges would
    // show as darker or denser strips.
    const bool opaque = std::all_of(colorStops.begin(), colorStops.end(), [](const auto &s) { return s.second.alpha() == 255; });

    const QPointF centre = gradient.center();
    // The farthest corner of these bounds is at least as far from the centre as any point of the
    // shape, so wedges of that length reach all of it, even when the centre lies outside.
    const QRectF reach = gradientTransform.inverted().mapRect(shape.boundingRect());
    double radius = 1;
    for (const QPointF corner : {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()}) {
        radius = std::max(radius, QLineF(centre, corner).length());
    }
    constexpr int steps = 360;
    const double step = 360.0 / steps;
    // In degrees, added on both sides: an opaque wedge spans 2 degrees instead of 1. Its outer
    // edge then comes as near as cos(1 degree), about 0.99985 of its radius, which the 1 percent
    // added below more than makes up.
    const double overlap = opaque ? step / 2 : 0;
    // Slightly beyond the radius, so the straight outer edge of a wedge still
    // covers the whole circle.
    radius *= 1.01;
    // Gives a point on the enlarged circle, in the gradient's coordinates: 0 degrees is to the
    // right of the centre and 90 is above it.
    const auto at = [&](double degrees) {
        // Qt's conical gradient runs counter-clockwise on screen (y grows downwards).
        const double a = degrees * std::numbers::pi / 180;
        return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
    };

    QString wedges;
    for (int k = 0; k < steps; ++k) {
        // With a start angle of 90, wedge 0 runs from 90 to 91 degrees, or from 89.5 to 91.5 when
        // opaque.
        const double from = gradient.angle() + k * step;
        QPainterPath wedge;
        wedge.moveTo(centre);
        wedge.lineTo(at(from - overlap));
        wedge.lineTo(at(from + step + overlap));
        wedge.closeSubpath();
        wedge = gradientTransform.map(wedge);
        // Wedges that miss the shape would be clipped away entirely, so leaving them out only
        // shortens the document.
        if (!wedge.intersects(shape)) {
            continue;
        }
        // Samples the middle of the step: wedge 90 takes the colour at 90.5 / 360, about 0.251 of
        // the turn.
        const QColor color = colorAt(colorStops, (k + 0.5) / steps);
        wedges += QStringLiteral("<path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\"/>")
                      .arg(pathData(wedge), colorText(color), number(color.alphaF()));
    }
    // The opacity belongs to the group, not to each wedge, so overlapping wedges are merged first
    // and faded once.
    const QString opacity =
        state->opacity() < 1 ? QStringLiteral(" opacity=\"%1\"").arg(number(state->opacity())) : QString();
    // Two nested groups because an element takes one clip-path: the outer has the painter's clip,
    // the inner the shape.
    body_ += QStringLiteral("<g%1><g clip-path=\"url(#%2)\"%3>%4</g></g>\n")
                 .arg(clipAttribute(), shapeClip, opacity, wedges);
}

SvgPaintDevice::SvgPaintDevice(QSize size) : size_(size), engine_(std::make_unique<SvgPaintEngine>()) {}

// Defined here, where SvgPaintEngine is complete, because the header only declares it and the
// unique_ptr needs the full type to delete it.
SvgPaintDevice::~SvgPaintDevice() = default;

QPaintEngine *SvgPaintDevice::paintEngine() const
{
    // The device keeps ownership and hands out the same engine each time.
    return engine_.get();
}

QString SvgPaintDevice::error() const
{
    return engine_->error_;
}

QString SvgPaintDevice::document() const
{
    // Does not look at the error itself. The view box matches the size, so one SVG unit is one
    // device unit, and the body keeps painting order, with later elements on top.
    const QString w = QString::number(size_.width());
    const QString h = QString::number(size_.height());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                          "<defs>\n%3</defs>\n%4</svg>\n")
        .arg(w, h, engine_->defs_, engine_->body_);
}

int SvgPaintDevice::metric(PaintDeviceMetric metric) const
{
    // 96 dots per inch, the logical resolution Qt assumes for a desktop.
    constexpr double dpi = 96;
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        // 25.4 mm to the inch: 256 units at 96 per inch come to 67.7 mm, reported as 68.
        return qRound(size_.width() * 25.4 / dpi);
    case PdmHeightMM:
        return qRound(size_.height() * 25.4 / dpi);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return int(dpi);
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

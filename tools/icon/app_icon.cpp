#include "app_icon.h"

#include "paint/colors.h"
#include "paint/vyn_minimal_logo_painter.h"
#include "paint/vyn_speed_logo_painter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// The mark's geometry and stroke widths are fractions of the logo box it is
// drawn in, so the icon paints it in that same box and scales the box.
const QSizeF logoBox(VynMinimalLogoPainter::boxWidth, VynMinimalLogoPainter::boxHeight);

// Fractions of the canvas side; at 48 px they put the mark at very nearly
// its size beside the word in the app, so the smallest icon is not a
// shrunken drawing.
constexpr double tileInset = 1.0 / 16;
constexpr double tileCornerShare = 0.22;
constexpr double markWidthShare = 0.62;
constexpr double rimWidthShare = 1.0 / 64;

// One shape the mark's painter drew, in the logo box's coordinates.
struct Shape {
    QPainterPath path;
    QTransform transform;
    QPen pen;
    QBrush brush;
    double opacity;
};

// Keeps what a painter draws as shapes, to be drawn again elsewhere.
class ShapeRecorder : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine_; }
    QList<Shape> shapes() const { return engine_.shapes; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return int(logoBox.width());
        case PdmHeight:
            return int(logoBox.height());
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState &) override {}
        void drawPath(const QPainterPath &path) override
        {
            shapes.append({path, state->transform(), state->pen(), state->brush(), state->opacity()});
        }
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
        {
            QPainterPath path;
            path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
            if (mode != PolylineMode) {
                path.closeSubpath();
            }
            path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            Shape shape{path, state->transform(), state->pen(), state->brush(), state->opacity()};
            if (mode == PolylineMode) {
                shape.brush = Qt::NoBrush;
            }
            shapes.append(shape);
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override
        {
            qFatal("vyn_icon: the mark painted a pixmap, which the icon cannot scale");
        }
        QList<Shape> shapes;
    };
    mutable Engine engine_;
};

// The mark's glow: a fill only, in a gradient never more than a fifth opaque.
bool isGlow(const Shape &shape)
{
    const QGradient *gradient = shape.brush.gradient();
    if (shape.pen.style() != Qt::NoPen || gradient == nullptr) {
        return false;
    }
    const QGradientStops stops = gradient->stops();
    return std::all_of(stops.begin(), stops.end(), [](const auto &stop) { return stop.second.alphaF() <= 0.2f; });
}

QList<Shape> markShapes()
{
    ShapeRecorder recorder;
    {
        QPainter painter(&recorder);
        VynSpeedLogoPainter().paint(painter, logoBox);
    }
    return recorder.shapes();
}

void drawShape(QPainter &painter, const Shape &shape)
{
    painter.save();
    painter.setTransform(shape.transform, true);
    painter.setOpacity(painter.opacity() * shape.opacity);
    painter.setPen(shape.pen);
    painter.setBrush(shape.brush);
    painter.drawPath(shape.path);
    painter.restore();
}

// Where the mark's strokes lie in the logo box, found by painting them (the
// glow left out) and looking for the pixels they cover at least half.
QRectF strokeBounds(const QList<Shape> &shapes)
{
    constexpr int scale = 8;
    QImage image((logoBox * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        for (const Shape &shape : shapes) {
            if (!isGlow(shape)) {
                drawShape(painter, shape);
            }
        }
    }
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return QRectF(double(left) / scale, double(top) / scale, double(right - left + 1) / scale,
                  double(bottom - top + 1) / scale);
}
} // namespace

void paintAppIcon(QPainter &painter, double side)
{
    static const QList<Shape> shapes = markShapes();
    static const QRectF mark = strokeBounds(shapes);

    const double inset = side * tileInset;
    const QRectF tile(inset, inset, side - 2 * inset, side - 2 * inset);
    const double corner = tile.width() * tileCornerShare;
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, corner, corner);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, colors::cardSurface);
    ground.setColorAt(1, colors::pageBackground);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawPath(tilePath);

    // Scaled up to the icon, the glow's own oval would cross the tile with a
    // visible edge; its gradient fills the whole tile instead.
    const double scale = tile.width() * markWidthShare / mark.width();
    QTransform markToIcon;
    markToIcon.translate(tile.center().x(), tile.center().y());
    markToIcon.scale(scale, scale);
    markToIcon.translate(-mark.center().x(), -mark.center().y());
    for (const Shape &shape : shapes) {
        if (isGlow(shape)) {
            QBrush glow = shape.brush;
            glow.setTransform(shape.transform * markToIcon);
            painter.setBrush(glow);
            painter.drawPath(tilePath);
        }
    }
    painter.setTransform(markToIcon, true);
    for (const Shape &shape : shapes) {
        if (!isGlow(shape)) {
            drawShape(painter, shape);
        }
    }
    painter.restore();

    // The rim goes over the glow, just inside the tile's edge.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double rim = side * rimWidthShare;
    const QRectF rimRect = tile.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    painter.setPen(QPen(colors::withAlpha(colors::accentCyan, 0.35), rim));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rimRect, corner - rim / 2, corner - rim / 2);
    painter.restore();
}

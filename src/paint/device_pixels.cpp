/*
 * Helpers that keep cached pictures aligned with device pixels and get them onto the canvas
 * cheaply. Logical sizes and positions are multiplied by the pixel ratio to reach device pixels
 * and divided by it to come back. Pictures go out either through QPainter in short bands, or by a
 * direct memory copy that first proves the result would be the same and otherwise declines before
 * writing anything.
 */
#include "paint/device_pixels.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

double deviceRatio(const QPainter &painter)
{
    return painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
}

bool landsOnWholePixels(const QPainter &painter)
{
    const QTransform world = painter.worldTransform();
    const double ratio = deviceRatio(painter);
    // The offset counts in device pixels: at ratio 1.5 a shift of 2 gives 3 and passes, a shift of
    // 1 gives 1.5 and fails.
    return world.type() <= QTransform::TxTranslate && world.dx() * ratio == std::round(world.dx() * ratio) &&
           world.dy() * ratio == std::round(world.dy() * ratio);
}

QImage transparentImage(QSizeF size, double ratio, QImage::Format format)
{
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)), format);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

namespace {
// Qt parallelises a blend of 96 spans or more; a row under a clip of a few
// rectangles is a span for each.
constexpr int bandRows = 24;

template <class Picture, class Draw>
void inBands(const Picture &picture, QPointF topLeft, Draw draw,
             const std::function<std::pair<int, int>(int, int)> &columns = {})
{
    const double ratio = picture.devicePixelRatio();
    const int height = picture.height();
    // Under three clip rectangles a full band makes 72 spans, below the 96; four rectangles reach
    // it. A height of 60 gives bands of 24, 24 and 12 rows.
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        const auto [first, second] = columns ? columns(y, rows) : std::pair(0, picture.width());
        if (first >= second) {
            continue;
        }
        const QRectF source(first, y, second - first, rows);
        // The source is in device pixels, the target in logical units: at ratio 2, column 10 of
        // row 24 lands 5 right of and 12 below the top left.
        draw(QRectF(topLeft + QPointF(first / ratio, y / ratio), source.size() / ratio), source);
    }
}
} // namespace

void drawImageInBands(QPainter &painter, QPointF topLeft, const QImage &image,
                      const std::function<std::pair<int, int>(int, int)> &columns)
{
    inBands(
        image, topLeft,
        [&](const QRectF &target, const QRectF &source) { painter.drawImage(target, image, source); }, columns);
}

void drawPixmapInBands(QPainter &painter, QPointF topLeft, const QPixmap &pixmap)
{
    inBands(pixmap, topLeft, [&](const QRectF &target, const QRectF &source) { painter.drawPixmap(target, pixmap, source); });
}

bool copyIntoDevice(QPainter &painter, const QImage &image, const QRegion &exposed)
{
    QPaintEngine *engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || image.format() != QImage::Format_RGB32 ||
        painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    // Outside a paint event nothing says which pixels are the painter's to
    // write; QPainter's own clip handling stays the rule there.
    const QRegion clip = engine->systemClip();
    QPaintDevice *device = engine->paintDevice();
    // The device type check is what makes the cast to QImage below valid.
    if (clip.isEmpty() || device == nullptr || device->devType() != QInternal::Image) {
        return false;
    }
    auto *target = static_cast<QImage *>(device);
    const QImage::Format format = target->format();
    // An opaque pixel drawn over any of these is stored as it is. Shared
    // pixels would have to be copied first, under the engine's feet.
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !target->isDetached()) {
        return false;
    }
    const double ratio = image.devicePixelRatio();
    const QTransform m = painter.deviceTransform();
    // The device transform includes the pixel ratio, so a scale equal to it means the painter adds
    // none of its own.
    if (m.type() > QTransform::TxScale || m.m11() != ratio || m.m22() != ratio || m.dx() != std::round(m.dx()) ||
        m.dy() != std::round(m.dy())) {
        return false;
    }
    const QPoint offset(int(m.dx()), int(m.dy()));
    QRegion pixels;
    for (const QRect &rect : exposed) {
        // Rounds outwards, so a pixel only partly exposed is copied too: at ratio 1.5, logical 1
        // to 2 becomes 1.5 to 3 and takes pixels 1 and 2.
        pixels += QRectF(QPointF(rect.topLeft()) * ratio + QPointF(offset), QSizeF(rect.size()) * ratio).toAlignedRect();
    }
    pixels &= clip;
    // Keeps the copy below inside both buffers; if no pixels remain, nothing is written and the
    // result is still true.
    pixels &= QRect(offset, image.size()) & target->rect();
    // Not bits(): that would count as a change of the image's identity.
    auto *const to = const_cast<uchar *>(std::as_const(*target).constBits());
    const qsizetype toStride = target->bytesPerLine();
    const uchar *const from = image.constBits();
    const qsizetype fromStride = image.bytesPerLine();
    for (const QRect &rect : pixels) {
        const std::size_t bytes = std::size_t(rect.width()) * 4;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // With an offset of (10, 20), device pixel (14, 25) reads row 5, column 4 of the
            // image.
            std::memcpy(to + y * toStride + rect.left() * 4,
                        from + (y - offset.y()) * fromStride + (rect.left() - offset.x()) * 4, bytes);
        }
    }
    return true;
}

/*
 * Checks the painted background both as numbers and as pixels: some tests read the geometry that
 * BackgroundPainter reports, others render it into a QImage and compare colours at chosen points.
 * Most expected values are worked out by hand for one frame size, so a change to the painter's
 * fractions has to be repeated here. Several pixel tests compare two renders of the same scene,
 * running against idle or cached against direct, and step round antialiased edges and particles
 * that would blur the comparison. The cache tests pass one Cache from render to render, so the
 * order of those renders matters.
 */
#include "paint/background_painter.h"

#include "paint_test_util.h"
#include "support/test_registry.h"

#include <QPaintEngine>
#include <QTest>

#include <cmath>

namespace {
// Literals further down are fractions of this size, for example 0.15 * 900 = 135 and 0.495 * 900 =
// 445.5, so they have to change together with it.
const QSizeF frame(560, 900);

QImage renderFrame(const BackgroundPainter &painter, QSizeF size = frame, double ratio = 1.0)
{
    return renderPainter(painter, size, ratio);
}

// The caller owns the cache, so layers built by one call are still there for the next; a test that
// wants a cold start passes a fresh Cache.
QImage renderCached(const BackgroundPainter &painter, BackgroundPainter::Cache &cache, QSizeF size = frame,
                    double ratio = 1.0)
{
    return renderPainterCached(painter, cache, size, ratio);
}

// Tells whether a point is too close to a particle to be compared. Centres are always computed for
// the 560 x 900 frame, so the answer fits images of that size at ratio 1. An idle painter gives
// false for every point, so no sample is skipped on its account.
bool nearParticle(const BackgroundPainter &painter, QPointF point, double distance)
{
    if (!painter.running()) {
        return false;
    }
    for (int i = 0; i < BackgroundPainter::particleCount; ++i) {
        if (QLineF(painter.particle(i, frame).centre, point).length() < distance) {
            return true;
        }
    }
    return false;
}

// Samples a 3 x 3 grid of offsets around the point and reports an edge as soon as one sample lies
// on the other side of the path from the point itself. The corner samples reach about 1.4 times
// the distance. Anything narrower than the gap between samples can slip through, so keep the
// distance small.
bool nearEdge(const QPainterPath &path, QPointF point, double distance)
{
    const bool inside = path.contains(point);
    for (double dx : {-distance, 0.0, distance}) {
        for (double dy : {-distance, 0.0, distance}) {
            if (path.contains(point + QPointF(dx, dy)) != inside) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table for
// the slot of the same name, which then runs once per row. QFETCH looks columns up by name and
// type, so both have to agree with addColumn.
class TestBackgroundPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paletteOfEachTheme_data()
    {
        QTest::addColumn<AppThemeStyle>("style");
        QTest::addColumn<QList<QRgb>>("colours");
        QTest::newRow("neon") << AppThemeStyle::neon
                              << QList<QRgb>{0xFF042A32, 0xFF070A18, 0xFF020610, 0xFF121533, 0xFF17D7C5};
        QTest::newRow("ocean") << AppThemeStyle::ocean
                               << QList<QRgb>{0xFF052638, 0xFF071A2B, 0xFF03131B, 0xFF052018, 0xFF3DE0FF};
        QTest::newRow("graphite") << AppThemeStyle::graphite
                                  << QList<QRgb>{0xFF151820, 0xFF0C0F17, 0xFF08090D, 0xFF1A1420, 0xFFB8C7FF};
    }
    void paletteOfEachTheme()
    {
        QFETCH(AppThemeStyle, style);
        QFETCH(QList<QRgb>, colours);
        const BackgroundPalette p = BackgroundPalette::of(style);
        // The order here has to match the colour lists in the rows: gradient start, middle, base,
        // gradient end, accent. rgba() keeps the alpha byte, so a colour that is not fully opaque
        // fails as well.
        const QList<QRgb> actual{p.gradientStart.rgba(), p.gradientMiddle.rgba(), p.base.rgba(),
                                 p.gradientEnd.rgba(), p.accent.rgba()};
        QCOMPARE(actual, colours);
    }

    void diagonalGradientRunsCornerToCorner_data()
    {
        QTest::addColumn<AppThemeStyle>("style");
        // One row per value that enumValues yields, so a theme added there is tested without a new
        // row.
        for (AppThemeStyle style : enumValues<AppThemeStyle>()) {
            QTest::newRow(qPrintable(enumText(style))) << style;
        }
    }
    void diagonalGradientRunsCornerToCorner()
    {
        // Near the top-left corner: the start colour under the vignette (about
        // 32 % black so far from the centre), clear of the grid lines.
        QFETCH(AppThemeStyle, style);
        const BackgroundPalette palette = BackgroundPalette::of(style);
        const QColor corner = colourAt(renderFrame(BackgroundPainter(style, false, 0)), 1, 1);
        const QColor start = palette.gradientStart;
        QCOMPARE(corner.alpha(), 255);
        // 0.68 is what 32 % black leaves of a channel. For neon the start colour has green 0x2A =
        // 42, and 42 * 0.68 = 28.56, so 27 to 30 passes; the slack of 2 takes in rounding and the
        // small step the gradient has already made at this pixel.
        QVERIFY2(std::abs(corner.red() - start.red() * 0.68) <= 2 && std::abs(corner.green() - start.green() * 0.68) <= 2 &&
                     std::abs(corner.blue() - start.blue() * 0.68) <= 2,
                 qPrintable(corner.name()));
    }

    void gridLineCountsOnTheFrame()
    {
        // Lines are 42 apart: from -900 to 528 is 1428 = 34 * 42, which makes 35 lines, and the
        // next one at 570 would start beyond the width of 560.
        QCOMPARE(BackgroundPainter::diagonalLineCount(frame), 35); // x = -900 .. 528
        QCOMPARE(BackgroundPainter::horizontalLineCount(frame), 22); // y = 0 .. 882
        // A line exactly at the bottom edge does not count. With a height of 882 the last line is
        // at 840, the 21st; one more unit of height brings in y = 882.
        QCOMPARE(BackgroundPainter::horizontalLineCount(QSizeF(560, 882)), 21);
        QCOMPARE(BackgroundPainter::horizontalLineCount(QSizeF(560, 883)), 22);
    }

    void gridLinesAreFaintCyan()
    {
        // The last horizontal line (y = 882) lies between diagonals at x = 24
        // and x = 66; it lifts the green channel a little above its neighbours.
        const QImage image = renderFrame(BackgroundPainter(AppThemeStyle::graphite, false, 0));
        // x = 45 is midway between the two diagonals, and the neighbours 4 rows away are clear of
        // the line itself, so the difference in green comes from the horizontal line and hardly
        // from the gradient.
        const QColor onLine = colourAt(image, 45, 882);
        const QColor above = colourAt(image, 45, 878);
        const QColor below = colourAt(image, 45, 886);
        QVERIFY2(onLine.green() > above.green() && onLine.green() > below.green(),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(above.green()).arg(onLine.green()).arg(below.green())));
        // Cyan has no red to add, so a tint that raised red by more than 1 would be the wrong
        // colour.
        QVERIFY(onLine.red() <= above.red() + 1);
    }

    void sheenEdgeAndGradientStart_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("animationValue");
        QTest::addColumn<double>("edge");
        QTest::addColumn<QPointF>("gradientStart");
        QTest::newRow("idle") << false << 0.0 << 0.22 * 900 << QPointF(0, 135);
        // The rows fit an edge at 0.22 + 0.04 * sin(2 pi a) of the height and a gradient start at
        // 0.35 * a of the width. For a = 0.25 that is 0.26 * 900 = 234 and 0.0875 * 560 = 49; for
        // a = 0.75 the sine is -1, giving 0.18 * 900 = 162.
        QTest::newRow("a = 0.25") << true << 0.25 << 0.26 * 900 << QPointF(0.0875 * 560, 135);
        QTest::newRow("a = 0.75") << true << 0.75 << 0.18 * 900 << QPointF(0.2625 * 560, 135);
    }
    void sheenEdgeAndGradientStart()
    {
        QFETCH(bool, running);
        QFETCH(double, animationValue);
        QFETCH(double, edge);
        QFETCH(QPointF, gradientStart);
        const BackgroundPainter painter(AppThemeStyle::neon, running, animationValue);
        const QPainterPath path = painter.sheenPath(frame);
        // Element 0 is the path's first point, so the painter has to begin the outline at the left
        // end of the upper edge. Starting elsewhere would draw the same shape and still fail here.
        QVERIFY(std::abs(path.elementAt(0).x) < 1e-9);
        QVERIFY(std::abs(path.elementAt(0).y - edge) < 1e-9);
        const QPointF start = painter.sheenGradientStart(frame);
        QVERIFY(std::abs(start.x() - gradientStart.x()) < 1e-9 && std::abs(start.y() - gradientStart.y()) < 1e-9);
        // The right end of the upper edge and the lower edge do not move.
        QVERIFY(path.contains(QPointF(555, 0.3 * 900)));
        // Together the three points bracket the sheen at x = 555: its upper edge lies between y =
        // 135 and 270, its lower edge between 270 and 405, whatever the animation value of the
        // row.
        QVERIFY(!path.contains(QPointF(555, 0.15 * 900)));
        QVERIFY(!path.contains(QPointF(555, 0.45 * 900)));
    }

    void sheenIsStrongerWhileRunningAndOnlyInsideItsPath()
    {
        // A running and an idle frame at the same value differ only in the
        // sheen's alphas and in the particles.
        const double a = 0.4;
        const BackgroundPainter running(AppThemeStyle::neon, true, a);
        const BackgroundPainter idle(AppThemeStyle::neon, false, a);
        const QImage busy = renderFrame(running);
        const QImage calm = renderFrame(idle);
        const QPainterPath sheen = running.sheenPath(frame);
        // The gradient's axis, needed below to tell how far along it a sample lies. At a = 0.4 it
        // runs from (0.14 * 560, 135) = (78.4, 135) to (504, 810).
        const QPointF from = running.sheenGradientStart(frame);
        const QPointF to(0.9 * 560, 0.9 * 900);
        int brighterInside = 0;
        // A 15-pixel grid gives 60 rows of 37 samples. The coordinates are whole numbers, so the
        // casts to int below lose nothing.
        for (double y = 5; y < 900; y += 15) {
            for (double x = 5; x < 560; x += 15) {
                const QPointF point(x, y);
                // Particles exist in the running frame alone, and a pixel on the sheen's edge is
                // partly covered, so neither kind can be judged as plainly inside or outside.
                if (nearParticle(running, point, 5) || nearEdge(sheen, point, 2)) {
                    continue;
                }
                const QRgb b = busy.pixel(int(x), int(y));
                const QRgb c = calm.pixel(int(x), int(y));
                if (!sheen.contains(point)) {
                    // Exact equality is possible because everything outside the sheen is drawn
                    // alike in both states; even a difference of 1 means that the running state
                    // has leaked out.
                    QVERIFY2(b == c, qPrintable(QStringLiteral("outside the sheen at %1,%2").arg(x).arg(y)));
                    continue;
                }
                const QPointF d = to - from;
                // Projects the sample onto the gradient axis: 0 at the start, 1 at the end, and
                // 0.5 for (291.2, 472.5), the midpoint. Points off the axis get the value of their
                // foot on it, as in a linear gradient.
                const double t = QPointF::dotProduct(point - from, d) / QPointF::dotProduct(d, d);
                // The gain in green is demanded in this band alone. Samples inside the sheen but
                // outside the band are not compared at all.
                if (t > 0.3 && t < 0.45) {
                    QVERIFY2(qGreen(b) > qGreen(c) + 2, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
                    ++brighterInside;
                }
            }
        }
        // Without this count the test would pass if the skips above had left no sample in the
        // band.
        QVERIFY(brighterInside > 20);
    }

    void particlesOnlyWhileRunning()
    {
        const BackgroundPainter running(AppThemeStyle::ocean, true, 0.5);
        const QImage busy = renderFrame(running);
        const QImage calm = renderFrame(BackgroundPainter(AppThemeStyle::ocean, false, 0.5));
        const QPainterPath sheen = running.sheenPath(frame);
        int checked = 0;
        for (int i = 0; i < BackgroundPainter::particleCount; ++i) {
            const auto p = running.particle(i, frame);
            // Leaves out particles cut off at the top or bottom, and those in or near the sheen,
            // whose own brightening would hide whether the particle was drawn.
            if (p.centre.y() < 2 || p.centre.y() > 898 || nearEdge(sheen, p.centre, 4) || sheen.contains(p.centre)) {
                continue;
            }
            // floor picks the pixel that holds the centre, for example 280.4 gives column 280;
            // rounding could land on the neighbour, which a small particle covers less.
            const QPoint pixel(int(std::floor(p.centre.x())), int(std::floor(p.centre.y())));
            QVERIFY2(qGreen(busy.pixel(pixel)) > qGreen(calm.pixel(pixel)) + 3, qPrintable(QString::number(i)));
            const QPoint aside = pixel + QPoint(6, 0);
            // Six pixels to the right the frames have to be identical again, which shows that the
            // particle stays small. The test for 560 keeps the read inside the image, and a second
            // particle close by would be a legitimate difference.
            if (aside.x() < 560 && !nearParticle(running, aside, 4)) {
                QCOMPARE(busy.pixel(aside), calm.pixel(aside));
            }
            ++checked;
        }
        // Guards against a pass in which nearly every particle was skipped.
        QVERIFY(checked >= 5);
    }

    void particleGeometry()
    {
        // i = 0 at a = 0.5: t = 0.5, centre (0.5 w, 0.495 h), radius 1.2, alpha 0.18.
        const BackgroundPainter painter(AppThemeStyle::neon, true, 0.5);
        // The height follows 1.15 * t - 0.08, here 0.575 - 0.08 = 0.495, and 0.495 * 900 = 445.5.
        // The range from -0.08 to 1.07 lets a particle enter and leave beyond the frame, so its
        // jump from t = 1 back to 0 is not seen.
        const auto p0 = painter.particle(0, frame);
        QVERIFY(std::abs(p0.centre.x() - 280) < 1e-9 && std::abs(p0.centre.y() - 445.5) < 1e-9);
        QCOMPARE(p0.radius, 1.2);
        QVERIFY(std::abs(p0.alpha - 0.18) < 1e-12);
        // i = 17 at a = 0.5: t = frac(1.537) = 0.537, radius 2.6, x from sin(629).
        const auto p17 = painter.particle(17, frame);
        QVERIFY(std::abs(p17.centre.x() - (0.5 + 0.5 * std::sin(629.0)) * 560) < 1e-9);
        // 1.15 * 0.537 - 0.08 = 0.53755, so the centre is at y = 483.795. Without the wrap to the
        // fractional part, t = 1.537 would put it far below the frame.
        QVERIFY(std::abs(p17.centre.y() - (1.15 * 0.537 - 0.08) * 900) < 1e-6);
        QVERIFY(std::abs(p17.radius - 2.6) < 1e-12);
    }

    void cornerGlowAndVignette()
    {
        // The glow (radius 420 around (462, 877.5)) tints the bottom right
        // with the accent; the vignette (radius 532 around the centre) darkens
        // the far corners by 32 % and leaves the centre alone.
        const BackgroundPainter painter(AppThemeStyle::graphite, false, 0);
        const QImage image = renderFrame(painter);
        const QColor nearGlow = colourAt(image, 462, 870);
        // This point is 422 from the glow's centre, just beyond its radius of 420, while the other
        // is 7.5 away. Both share a row, which leaves the glow as the main cause of the difference
        // in blue.
        const QColor farLeft = colourAt(image, 40, 870);
        QVERIFY(nearGlow.blue() > farLeft.blue() + 20);
        // Top-right corner: the gradient's colour at t = 0.34 under 32 % black.
        QVERIFY(colourAt(image, 559, 0).value() < colourAt(image, 280, 450).value() + 10);
    }

    void cachedLayersGiveTheSamePixels_data()
    {
        QTest::addColumn<AppThemeStyle>("style");
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("ratio");
        QTest::newRow("neon running 1x") << AppThemeStyle::neon << true << 1.0;
        QTest::newRow("ocean running 2x") << AppThemeStyle::ocean << true << 2.0;
        QTest::newRow("graphite idle 1x") << AppThemeStyle::graphite << false << 1.0;
        QTest::newRow("neon idle 2x") << AppThemeStyle::neon << false << 2.0;
    }
    void cachedLayersGiveTheSamePixels()
    {
        QFETCH(AppThemeStyle, style);
        QFETCH(bool, running);
        QFETCH(double, ratio);
        // A running painter gets a value in mid-animation, so the moving parts are drawn over the
        // cached layers at positions that are not special.
        const BackgroundPainter painter(style, running, running ? 0.37 : 0.0);
        BackgroundPainter::Cache cache;
        const QImage direct = renderFrame(painter, frame, ratio);
        const QImage cached = renderCached(painter, cache, frame, ratio);
        // Has to come before the loop, which walks both images by the direct one's width and
        // height. The rows are read as QRgb, so both images need a 32-bit format.
        QCOMPARE(cached.size(), direct.size());
        int worst = 0;
        for (int y = 0; y < direct.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(direct.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(cached.constScanLine(y));
            for (int x = 0; x < direct.width(); ++x) {
                worst = std::max(worst, maxChannelDifference(a[x], b[x]));
            }
        }
        // Only the rounding of the intermediate 8-bit layers may differ.
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    void exposedRectanglesAloneArePainted_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("size");
        // As in a widget's paint event: a clip of device pixels set on the
        // engine (none: painted straight onto an image).
        QTest::addColumn<QRegion>("systemClip");
        const QRegion none;
        QTest::newRow("1x") << 1.0 << frame << none;
        QTest::newRow("1.5x") << 1.5 << frame << none;
        QTest::newRow("2x") << 2.0 << frame << none;
        // At 2x this canvas is 601 x 800.5 device pixels, so its last row is only half on the
        // canvas.
        QTest::newRow("2x, fractional size") << 2.0 << QSizeF(300.5, 400.25) << none;
        // Larger than the largest canvas here, 1120 x 1800, so it cuts nothing off; these rows
        // test that merely having a system clip does not change the result.
        const QRegion everything(0, 0, 4000, 4000);
        QTest::newRow("1x, paint event") << 1.0 << frame << everything;
        QTest::newRow("1.5x, paint event") << 1.5 << frame << everything;
        QTest::newRow("2x, paint event") << 2.0 << frame << everything;
        QTest::newRow("2x, fractional size, paint event") << 2.0 << QSizeF(300.5, 400.25) << everything;
        // A system clip that leaves out part of the exposed rectangles.
        const QRegion part = QRegion(0, 0, 4000, 500) - QRegion(100, 300, 200, 100) + QRegion(30, 1390, 70, 30);
        // At 2x the added island, x 30 to 99 and y 1390 to 1419, holds the whole of the small
        // exposed rectangle at (37, 700), which is x 74 to 91 and y 1400 to 1413 in device pixels.
        // At 1x the island lies below the frame, and that rectangle is clipped away.
        QTest::newRow("1x, part clipped") << 1.0 << frame << part;
        QTest::newRow("2x, part clipped") << 2.0 << frame << part;
    }
    void exposedRectanglesAloneArePainted()
    {
        // A paint event's region: the frame inside each of its rectangles,
        // and what the canvas held everywhere else.
        QFETCH(double, ratio);
        QFETCH(QSizeF, size);
        QFETCH(QRegion, systemClip);
        const BackgroundPainter painter(AppThemeStyle::ocean, true, 0.42);
        BackgroundPainter::Cache cache;
        // Rendering the whole frame first fills the cache, so the partial paint below works from
        // the same layers and can be compared for exact equality.
        const QImage whole = renderCached(painter, cache, size, ratio);
        const QRegion exposed = QRegion(0, 120, 560, 300) + QRegion(37, 700, 9, 7) + QRegion(250, 10, 300, 20) +
                                QRegion(299, 399, 5, 5);
        const QRgb held = qRgb(1, 2, 3);
        // Copying takes over size, format and device pixel ratio. The fill then detaches the copy,
        // so the whole frame keeps its pixels.
        QImage partial = whole;
        partial.fill(held);
        partial.paintEngine()->setSystemClip(systemClip);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&partial);
            painter.paint(p, size, cache, exposed);
        }
        QCOMPARE(partial.size(), whole.size());
        // Whether the logical pixels under a device pixel's corners are
        // exposed and on the canvas; a device pixel astride an edge, at a
        // fractional ratio, may go either way.
        const auto exposedAt = [&](double x, double y) {
            return exposed.contains(QPoint(int(std::floor(x)), int(std::floor(y)))) && x < size.width() &&
                   y < size.height();
        };
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const double left = x / ratio;
                const double top = y / ratio;
                // The small step back keeps a right or bottom border that falls exactly on a
                // logical boundary in the pixel it closes. At ratio 2, device pixel 1 spans 0.5 to
                // 1.0, and 1.0 itself would floor to the next logical pixel.
                const double right = (x + 1) / ratio - 1e-6;
                const double bottom = (y + 1) / ratio - 1e-6;
                const int corners = int(exposedAt(left, top)) + int(exposedAt(right, top)) +
                                    int(exposedAt(left, bottom)) + int(exposedAt(right, bottom));
                // At ratio 1.5, device pixel 1 spans 0.67 to 1.33 and touches logical pixels 0 and
                // 1; if just one of them is exposed, the corners disagree and the pixel is
                // skipped.
                if (corners != 0 && corners != 4) {
                    continue;
                }
                // The system clip is in device pixels and is asked with x and y as they are,
                // whereas the exposed region is in logical ones. An empty clip stands for no clip,
                // not for one that hides everything.
                const bool inside = corners == 4 && (systemClip.isEmpty() || systemClip.contains(QPoint(x, y)));
                const QRgb expected = inside ? whole.pixel(x, y) : held;
                if (partial.pixel(x, y) != expected) {
                    QFAIL(qPrintable(QStringLiteral("%1 at %2, %3 (inside: %4)")
                                         .arg(partial.pixel(x, y), 8, 16)
                                         .arg(x)
                                         .arg(y)
                                         .arg(inside)));
                }
            }
        }
    }

    void cacheIsRebuiltOnlyForANewSizeRatioOrTheme()
    {
        BackgroundPainter::Cache cache;
        // The counts below are running totals on one cache, so a step added or moved shifts all
        // that follow. Here three animation values share the layers built by the first render.
        for (double a : {0.1, 0.2, 0.3}) {
            renderCached(BackgroundPainter(AppThemeStyle::neon, true, a), cache);
        }
        QCOMPARE(cache.rebuildCount(), 1);
        renderCached(BackgroundPainter(AppThemeStyle::neon, false, 0), cache);
        QCOMPARE(cache.rebuildCount(), 1);
        renderCached(BackgroundPainter(AppThemeStyle::ocean, false, 0), cache);
        QCOMPARE(cache.rebuildCount(), 2);
        renderCached(BackgroundPainter(AppThemeStyle::ocean, false, 0), cache, QSizeF(400, 700));
        QCOMPARE(cache.rebuildCount(), 3);
        renderCached(BackgroundPainter(AppThemeStyle::ocean, false, 0), cache, QSizeF(400, 700), 2.0);
        QCOMPARE(cache.rebuildCount(), 4);
    }

    void cachedPathFallsBackWhenScaled()
    {
        // A scaled painter cannot take pixel-exact layers, so it draws afresh.
        BackgroundPainter::Cache cache;
        // Half the frame in each direction, so the frame scaled by 0.5 fills the image exactly.
        QImage image(280, 450, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.scale(0.5, 0.5);
        BackgroundPainter(AppThemeStyle::neon, true, 0.2).paint(p, frame, cache);
        p.end();
        // Zero shows that the scaled painter did not even build layers, which would have had the
        // wrong resolution.
        QCOMPARE(cache.rebuildCount(), 0);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
    }

    void repaintRule_data()
    {
        QTest::addColumn<AppThemeStyle>("style");
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("repaint");
        // Each row differs from the old painter, neon, running, 0.3, in at most one property, so a
        // failure names the property that was overlooked.
        QTest::newRow("same") << AppThemeStyle::neon << true << 0.3 << false;
        QTest::newRow("theme") << AppThemeStyle::ocean << true << 0.3 << true;
        QTest::newRow("running") << AppThemeStyle::neon << false << 0.3 << true;
        QTest::newRow("value") << AppThemeStyle::neon << true << 0.31 << true;
    }
    void repaintRule()
    {
        QFETCH(AppThemeStyle, style);
        QFETCH(bool, running);
        QFETCH(double, value);
        QFETCH(bool, repaint);
        const BackgroundPainter old(AppThemeStyle::neon, true, 0.3);
        // The new painter is asked about the old one. A step of 0.01 in the value is already
        // enough to repaint.
        QCOMPARE(BackgroundPainter(style, running, value).shouldRepaint(old), repaint);
    }
};

VYN_TEST_GUILESS_MAIN(TestBackgroundPainter)
#include "test_background_painter.moc"

#include "paint/ring_painter.h"

#include "paint_test_util.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
// Every case runs twice: through QPainter alone, and through the cache that
// the start button uses, which must give the same picture.
bool throughCache = false;

QImage render(const RingPainter &painter, QSizeF size, double ratio = 1.0)
{
    if (!throughCache) {
        return renderPainter(painter, size, ratio);
    }
    static RingPainter::Cache cache; // shared, as between the frames of a button
    return renderPainterCached(painter, cache, size, ratio);
}

// A 200 x 150 canvas: centre (100, 75), s = 150, R = 70.5, inner radius 58.5.
const QSizeF canvas(200, 150);
constexpr double cx = 100;
constexpr double cy = 75;
constexpr double R = 70.5;
constexpr double pi = std::numbers::pi;

// A point on the gauge circle at an angle, clockwise from 3 o'clock.
QPointF onCircle(double radius, double angle)
{
    return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

void expectColour(const QColor &actual, QRgb colour, double alpha, int tolerance = 3)
{
    QVERIFY2(std::abs(actual.alpha() - int(std::lround(alpha * 255))) <= tolerance,
             qPrintable(QStringLiteral("alpha %1, expected %2").arg(actual.alpha()).arg(alpha * 255)));
    if (alpha > 0.3) {
        QVERIFY2(std::abs(actual.red() - qRed(colour)) <= tolerance + 2 &&
                     std::abs(actual.green() - qGreen(colour)) <= tolerance + 2 &&
                     std::abs(actual.blue() - qBlue(colour)) <= tolerance + 2,
                 qPrintable(actual.name() + QStringLiteral(" vs ") + QColor(colour).name()));
    }
}
} // namespace

class TestRingPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometryOfTheCanvas()
    {
        QCOMPARE(RingPainter::centre(canvas), QPointF(100, 75));
        QCOMPARE(RingPainter::radius(canvas), 70.5);
        QCOMPARE(RingPainter::innerRadius(canvas), 58.5);
    }

    void idleRingIsTheTwoCirclesAlone()
    {
        const QImage image = render(RingPainter(0.6, false, 0, false), canvas);
        // Track at 3 o'clock and at 12 o'clock (where the progress arc would start).
        expectColour(colourAt(image, 170.5, 75), 0xFF1B7B8D, 0.58);
        expectColour(colourAt(image, 100, 4.5), 0xFF1B7B8D, 0.58);
        // Inner circle, opaque.
        expectColour(colourAt(image, 100 + 58.5, 75), 0xFF27D9E8, 1.0);
        // Nothing in the middle, between the circles or outside.
        QCOMPARE(colourAt(image, 100, 75).alpha(), 0);
        QCOMPARE(colourAt(image, 100 + 65, 75).alpha(), 0);
        QCOMPARE(colourAt(image, 100 + 78, 75).alpha(), 0);
        QCOMPARE(colourAt(image, 100 + 88, 75).alpha(), 0);
    }

    void runningTrackIsFainter()
    {
        // a = 0.5 puts the spinner at 6 o'clock and the ripples off the track.
        const QImage image = render(RingPainter(0, true, 0.5, false), canvas);
        expectColour(colourAt(image, 170.5, 75), 0xFF1B7B8D, 0.42);
    }

    void tapBurstAddsGlowAndTwoRings_data()
    {
        QTest::addColumn<bool>("tapBurst");
        QTest::newRow("burst") << true;
        QTest::newRow("no burst") << false;
    }
    void tapBurstAddsGlowAndTwoRings()
    {
        QFETCH(bool, tapBurst);
        const QImage image = render(RingPainter(0, false, 0, tapBurst), canvas);
        if (tapBurst) {
            expectColour(colourAt(image, 100, 75), 0xFF2BE2EC, 0.28);
            expectColour(colourAt(image, 100 + 1.08 * R - 0.5, 75), 0xFF2BE2EC, 0.55);
            // The outer ring at 1.25 R reaches past the canvas's short side.
            const QColor outer = colourAt(image, 100 + 1.25 * R, 75);
            QVERIFY(outer.alpha() > 0.15 * 255 && outer.alpha() < 0.3 * 255);
            QVERIFY(outer.red() > 240 && outer.green() > 240 && outer.blue() > 240);
            // The glow fades out at R: nothing between R and the burst ring.
            QCOMPARE(colourAt(image, 172.5, 75).alpha(), 0);
        } else {
            QCOMPARE(colourAt(image, 100, 75).alpha(), 0);
            QCOMPARE(colourAt(image, 100 + 1.08 * R, 75).alpha(), 0);
            QCOMPARE(colourAt(image, 100 + 1.25 * R, 75).alpha(), 0);
        }
        // No arcs either way: the track at 12 o'clock keeps its idle colour.
        expectColour(colourAt(image, 100, 4.5), 0xFF1B7B8D, 0.58);
    }

    void coreGlowGrowsWithTheAnimation()
    {
        // At a = 0 the glow disc ends at 0.72 R; at a = 0.3 at 0.786 R.
        const QPointF between = onCircle(0.76 * R, pi / 4);
        QCOMPARE(colourAt(render(RingPainter(0, true, 0.0, false), canvas), between).alpha(), 0);
        QVERIFY(colourAt(render(RingPainter(0, true, 0.3, false), canvas), between).alpha() > 0);
        expectColour(colourAt(render(RingPainter(0, true, 0.3, false), canvas), 100, 75), 0xFF2BE2EC, 0.16);
    }

    void rippleRingsSpreadAndFade()
    {
        // a = 0.5: ring k = 1 has t = 0.8333, radius 1.1833 R, alpha 0.0333.
        const QImage image = render(RingPainter(0, true, 0.5, false), canvas);
        const QColor k1 = colourAt(image, 100 + (1 + 0.22 * (5.0 / 6)) * R, 75);
        QVERIFY2(std::abs(k1.alpha() - 0.2 / 6 * 255) <= 1.5, qPrintable(QString::number(k1.alpha())));
        // k = 2 (t = 0.1667) is brighter and closer: alpha 0.1667 at 1.0367 R.
        const QColor k2 = colourAt(image, 100 + (1 + 0.22 / 6) * R, 75);
        QVERIFY2(std::abs(k2.alpha() - 0.2 * 5 / 6 * 255) <= 3, qPrintable(QString::number(k2.alpha())));
        // Nothing between the rings.
        QCOMPARE(colourAt(image, 100 + 1.145 * R, 75).alpha(), 0);
    }

    void spinnerTurnsOncePerPass_data()
    {
        QTest::addColumn<double>("animationValue");
        QTest::newRow("a = 0 starts at 12 o'clock") << 0.0;
        QTest::newRow("a = 0.25 starts at 3 o'clock") << 0.25;
        QTest::newRow("a = 0.6") << 0.6;
    }
    void spinnerTurnsOncePerPass()
    {
        QFETCH(double, animationValue);
        const QImage image = render(RingPainter(0, true, animationValue, false), canvas);
        const double start = 2 * pi * animationValue - pi / 2;
        // Inside the 0.38 pi sweep: opaque cyan; a little past either end: track only.
        expectColour(colourAt(image, onCircle(R, start + 0.19 * pi)), 0xFF2BE2EC, 1.0);
        expectColour(colourAt(image, onCircle(R, start + 0.36 * pi)), 0xFF2BE2EC, 1.0);
        // (The track and a ripple ring may lie there, never at full opacity.)
        QVERIFY(colourAt(image, onCircle(R, start + 0.5 * pi)).alpha() < 0.8 * 255);
        QVERIFY(colourAt(image, onCircle(R, start - 0.12 * pi)).alpha() < 0.8 * 255);
    }

    void progressArcFollowsClampedProgress_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("at12");
        QTest::addColumn<bool>("at3");
        QTest::addColumn<bool>("at9");
        QTest::newRow("running, 0: no sweep") << 0.0 << true << false << false << false;
        QTest::newRow("running, -0.2: no sweep") << -0.2 << true << false << false << false;
        QTest::newRow("running, NaN: no sweep") << std::numeric_limits<double>::quiet_NaN() << true << false << false
                                                << false;
        QTest::newRow("running, 0.5: half") << 0.5 << true << true << true << false;
        QTest::newRow("running, 1.3: full circle") << 1.3 << true << true << true << true;
        QTest::newRow("complete, 1: no arc") << 1.0 << false << false << false << false;
    }
    void progressArcFollowsClampedProgress()
    {
        QFETCH(double, progress);
        QFETCH(bool, running);
        QFETCH(bool, at12);
        QFETCH(bool, at3);
        QFETCH(bool, at9);
        // a = 0.55 keeps the spinner near 7 o'clock, away from the three probes.
        const QImage image = render(RingPainter(progress, running, 0.55, false), canvas);
        const auto white = [&](QPointF point) {
            const QColor c = colourAt(image, point);
            return c.alpha() > 0.9 * 255 && c.red() > 235 && c.green() > 235 && c.blue() > 235;
        };
        QCOMPARE(white(onCircle(R, -pi / 2 + 0.02)), at12);
        QCOMPARE(white(onCircle(R, 0)), at3);
        QCOMPARE(white(onCircle(R, pi)), at9);
    }

    void sharpAtPixelRatioTwo()
    {
        // The inner circle's 3.2-wide stroke spans 56.9 to 60.1 from the centre.
        const QImage image = render(RingPainter(0, false, 0, false), canvas, 2.0);
        QCOMPARE(image.size(), QSize(400, 300));
        QCOMPARE(colourAt(image, 100 + 57.0, 75).alpha(), 255);
        QCOMPARE(colourAt(image, 100 + 59.5, 75).alpha(), 255);
        QCOMPARE(colourAt(image, 100 + 60.5, 75).alpha(), 0);
        QCOMPARE(colourAt(image, 100 + 56.0, 75).alpha(), 0);
    }

    void cachedPathMatchesTheDirectOne_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("animationValue");
        QTest::addColumn<bool>("tapBurst");
        QTest::addColumn<double>("ratio");
        QTest::newRow("idle") << 0.0 << false << 0.0 << false << 1.0;
        QTest::newRow("idle burst 2x") << 0.0 << false << 0.0 << true << 2.0;
        QTest::newRow("running 0.3") << 0.3 << true << 0.13 << false << 1.0;
        QTest::newRow("running 0.8 burst 2x") << 0.8 << true << 0.77 << true << 2.0;
        QTest::newRow("running full 2x") << 1.0 << true << 0.5 << false << 2.0;
    }
    void cachedPathMatchesTheDirectOne()
    {
        // Rims are computed differently: QPainter flattens circles into
        // curves and covers a stroke's rims about 4 % short of its true area,
        // so rim pixels differ by up to a third; the picture as a whole may
        // not, and neither may its coverage.
        QFETCH(double, progress);
        QFETCH(bool, running);
        QFETCH(double, animationValue);
        QFETCH(bool, tapBurst);
        QFETCH(double, ratio);
        const QSizeF square(261, 261);
        const RingPainter painter(progress, running, animationValue, tapBurst);
        const QImage direct = renderPainter(painter, square, ratio);
        RingPainter::Cache cache;
        QImage cached(direct.size(), QImage::Format_ARGB32_Premultiplied);
        cached.setDevicePixelRatio(ratio);
        cached.fill(Qt::transparent);
        {
            QPainter p(&cached);
            painter.paint(p, square, cache);
        }
        double total = 0;
        double directAlpha = 0;
        double cachedAlpha = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                total += maxChannelDifference(direct.pixel(x, y), cached.pixel(x, y));
                directAlpha += qAlpha(direct.pixel(x, y));
                cachedAlpha += qAlpha(cached.pixel(x, y));
            }
        }
        const double mean = total / (direct.width() * direct.height());
        QVERIFY2(mean < 1.0, qPrintable(QStringLiteral("mean %1").arg(mean)));
        const double coverage = cachedAlpha / directAlpha;
        QVERIFY2(coverage > 0.98 && coverage < 1.05, qPrintable(QStringLiteral("coverage %1").arg(coverage)));
    }

    void cachedArcsKeepEveryPartOfTheirStroke_data()
    {
        QTest::addColumn<double>("animationValue");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("ratio");
        // Spinner and progress arcs starting in each quadrant and passing
        // 12, 3, 6 and 9 o'clock, where an arc reaches past its two ends.
        QTest::newRow("spinner at 12, progress to 2") << 0.0 << 0.15 << 1.0;
        QTest::newRow("spinner over 3, progress past 3") << 0.2 << 0.3 << 1.0;
        QTest::newRow("spinner over 6, progress past 6") << 0.45 << 0.55 << 2.0;
        QTest::newRow("spinner over 9, progress past 9") << 0.7 << 0.8 << 1.0;
        QTest::newRow("spinner across 12, progress nearly whole") << 0.95 << 0.97 << 2.0;
        QTest::newRow("spinner just past 3") << 0.26 << 0.05 << 1.5;
    }
    void cachedArcsKeepEveryPartOfTheirStroke()
    {
        // Rims may differ between the two paths, but every pixel deep inside
        // a stroke on the direct path must be inside it on the cached one:
        // a stroke cut short, or cut off where it bulges past its ends,
        // leaves such pixels empty.
        QFETCH(double, animationValue);
        QFETCH(double, progress);
        QFETCH(double, ratio);
        const QSizeF square(261, 261);
        const RingPainter painter(progress, true, animationValue, false);
        const QImage direct = renderPainter(painter, square, ratio);
        RingPainter::Cache cache;
        const QImage cached = renderPainterCached(painter, cache, square, ratio);
        QCOMPARE(cached.size(), direct.size());
        const auto solid = [&](int x, int y) { return qAlpha(direct.pixel(x, y)) >= 250; };
        int checked = 0;
        for (int y = 1; y + 1 < direct.height(); ++y) {
            for (int x = 1; x + 1 < direct.width(); ++x) {
                if (!(solid(x, y) && solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1))) {
                    continue;
                }
                ++checked;
                QVERIFY2(qAlpha(cached.pixel(x, y)) >= 200,
                         qPrintable(QStringLiteral("alpha %1 at %2, %3").arg(qAlpha(cached.pixel(x, y))).arg(x).arg(y)));
            }
        }
        QVERIFY(checked > 100);
    }

    // Keyboard focus adds one light ring 8 px outside the track, idle or
    // running, and nothing else.
    void focusRingOutsideTheTrack_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("idle") << false;
        QTest::newRow("running") << true;
    }
    void focusRingOutsideTheTrack()
    {
        QFETCH(bool, running);
        QCOMPARE(RingPainter::focusRadius(canvas), R + 8);
        const QImage plain = render(RingPainter(0.3, running, 0.0, false, false), canvas);
        const QImage focused = render(RingPainter(0.3, running, 0.0, false, true), canvas);
        for (double angle : {0.0, pi}) {
            const QPointF p = onCircle(R + 8, angle);
            expectColour(colourAt(focused, p.x(), p.y()), 0xFFFFFFFF, 0.9, 12);
            QVERIFY(colourAt(plain, p.x(), p.y()).alpha() < 40);
        }
        // Between the track and the focus ring the two pictures are the same.
        const QPointF gap = onCircle(R + 4, pi);
        QCOMPARE(colourAt(focused, gap.x(), gap.y()), colourAt(plain, gap.x(), gap.y()));
        QVERIFY(RingPainter(0.3, running, 0.0, false, true).shouldRepaint(RingPainter(0.3, running, 0.0, false)));
    }

    void aFrameMadeFromTheLastEqualsOneMadeAfresh_data()
    {
        // One frame of the button as (animation value, tap burst), running
        // with the progress at 0.6.
        using Frames = QList<QPair<double, bool>>;
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<Frames>("frames");
        QTest::newRow("261 at 1x, frame by frame")
            << 261.0 << 1.0 << Frames{{0.1, false}, {0.103, false}, {0.106, false}, {0.109, false}};
        // On a small gauge the strokes reach inside the glow's disc as it
        // nears its widest.
        QTest::newRow("61.5 at 1x, frame by frame")
            << 61.5 << 1.0 << Frames{{0.95, false}, {0.96, false}, {0.97, false}, {0.98, false}};
        QTest::newRow("120 at 2x, the glow starts over")
            << 120.0 << 2.0 << Frames{{0.95, false}, {0.98, false}, {0.01, false}, {0.04, false}};
        QTest::newRow("261 at 1.5x, a tap's burst between")
            << 261.0 << 1.5 << Frames{{0.3, false}, {0.31, true}, {0.32, true}, {0.33, false}, {0.34, false}};
        QTest::newRow("61.5 at 2x, backwards") << 61.5 << 2.0 << Frames{{0.5, false}, {0.45, false}, {0.4, false}};
    }
    void aFrameMadeFromTheLastEqualsOneMadeAfresh()
    {
        // A running frame keeps what it can of the one before: a pixel left
        // as it was that should have changed keeps an old colour.
        using Frames = QList<QPair<double, bool>>;
        QFETCH(double, side);
        QFETCH(double, ratio);
        QFETCH(Frames, frames);
        const QSizeF square(side, side);
        RingPainter::Cache kept;
        QImage moved;
        for (const auto &[value, burst] : frames) {
            moved = renderPainterCached(RingPainter(0.6, true, value, burst), kept, square, ratio);
        }
        RingPainter::Cache fresh;
        const QImage afresh =
            renderPainterCached(RingPainter(0.6, true, frames.last().first, frames.last().second), fresh, square, ratio);
        const Difference d = compare(afresh, moved);
        QVERIFY2(d.worst == 0, qPrintable(QStringLiteral("%1 at %2, %3").arg(d.worst).arg(d.at.x()).arg(d.at.y())));
    }

    void repaintsWhenAnyInputDiffers_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("oldProgress");
        QTest::addColumn<double>("newProgress");
        QTest::addColumn<bool>("newRunning");
        QTest::addColumn<double>("newValue");
        QTest::addColumn<bool>("newBurst");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("same") << 0.4 << 0.4 << true << 0.2 << false << false;
        QTest::newRow("progress") << 0.4 << 0.41 << true << 0.2 << false << true;
        QTest::newRow("running") << 0.4 << 0.4 << false << 0.2 << false << true;
        QTest::newRow("animation value") << 0.4 << 0.4 << true << 0.21 << false << true;
        QTest::newRow("tap burst") << 0.4 << 0.4 << true << 0.2 << true << true;
        QTest::newRow("NaN never equals") << nan << nan << true << 0.2 << false << true;
    }
    void repaintsWhenAnyInputDiffers()
    {
        QFETCH(double, oldProgress);
        QFETCH(double, newProgress);
        QFETCH(bool, newRunning);
        QFETCH(double, newValue);
        QFETCH(bool, newBurst);
        QFETCH(bool, repaint);
        const RingPainter old(oldProgress, true, 0.2, false);
        QCOMPARE(RingPainter(newProgress, newRunning, newValue, newBurst).shouldRepaint(old), repaint);
    }
};

namespace {
int runDirectAndThroughCache(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestRingPainter test;
    const int direct = QTest::qExec(&test, argc, argv);
    throughCache = true;
    const int cached = QTest::qExec(&test, argc, argv);
    return direct + cached;
}
} // namespace

VYN_TEST_ENTRY_POINT(runDirectAndThroughCache)
#include "test_ring_painter.moc"

#include "paint/background_painter.h"

#include "paint_test_util.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
const QSizeF frame(560, 900);

QRegion movingRegion(const BackgroundPainter &painter, QSizeF size)
{
    QRegion region;
    for (const QRect &rect : painter.movingRects(size)) {
        region += rect;
    }
    return region;
}

void addFrames()
{
    QTest::addColumn<AppThemeStyle>("style");
    QTest::addColumn<bool>("running");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("ratio");
    QTest::newRow("neon 1x, a step") << AppThemeStyle::neon << true << 0.10 << 0.104 << 1.0;
    QTest::newRow("neon 1x, particles wrap") << AppThemeStyle::neon << true << 0.93 << 0.02 << 1.0;
    QTest::newRow("ocean 2x, a step") << AppThemeStyle::ocean << true << 0.50 << 0.503 << 2.0;
    QTest::newRow("graphite 2x, a long step") << AppThemeStyle::graphite << true << 0.2 << 0.45 << 2.0;
    QTest::newRow("neon 1.5x") << AppThemeStyle::neon << true << 0.61 << 0.64 << 1.5;
    QTest::newRow("ocean idle 1x") << AppThemeStyle::ocean << false << 0.0 << 0.0 << 1.0;
}
} // namespace

// The frame is one still picture outside the moving parts' rectangles and the
// layers blended again inside them; these check that those rectangles hold
// everything that moves.
class TestBackgroundMovingParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cachedFrameKeepsEveryMovingPart_data() { addFrames(); }
    void cachedFrameKeepsEveryMovingPart()
    {
        // A sheen or a particle left out of the rectangles would show the
        // still picture there: far more than the layers' rounding.
        QFETCH(AppThemeStyle, style);
        QFETCH(bool, running);
        QFETCH(double, to);
        QFETCH(double, ratio);
        const BackgroundPainter painter(style, running, to);
        BackgroundPainter::Cache cache;
        const QImage direct = renderPainter(painter, frame, ratio);
        const QImage cached = renderPainterCached(painter, cache, frame, ratio);
        QCOMPARE(cached.size(), direct.size());
        const Difference d = compare(direct, cached);
        QVERIFY2(d.worst <= 2, qPrintable(QStringLiteral("%1 at %2, %3").arg(d.worst).arg(d.at.x()).arg(d.at.y())));
    }

    void partialRepaintEqualsAFullFrame_data() { addFrames(); }
    void partialRepaintEqualsAFullFrame()
    {
        // A view that shows the frame at `from` and repaints only where the
        // sheen and the particles were and are must end with the same pixels
        // as one that paints the whole frame at `to`.
        QFETCH(AppThemeStyle, style);
        QFETCH(bool, running);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, ratio);
        const BackgroundPainter before(style, running, from);
        const BackgroundPainter after(style, running, to);
        BackgroundPainter::Cache cache;
        QImage partial = renderPainterCached(before, cache, frame, ratio);
        {
            QPainter p(&partial);
            p.setClipRegion(movingRegion(before, frame) + movingRegion(after, frame));
            after.paint(p, frame, cache);
        }
        const QImage whole = renderPainterCached(after, cache, frame, ratio);
        const Difference d = compare(whole, partial);
        QVERIFY2(d.worst == 0, qPrintable(QStringLiteral("%1 at %2, %3").arg(d.worst).arg(d.at.x()).arg(d.at.y())));
    }

    void aFrameMovedOnEqualsOneMadeAfresh_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<bool>>("running");
        QTest::newRow("1x, frame by frame") << 1.0 << QList<double>{0.1, 0.103, 0.106, 0.109, 0.112}
                                             << QList<bool>{true, true, true, true, true};
        QTest::newRow("2x, frame by frame") << 2.0 << QList<double>{0.5, 0.503, 0.506, 0.509}
                                             << QList<bool>{true, true, true, true};
        QTest::newRow("1x, long jumps and a wrap") << 1.0 << QList<double>{0.2, 0.45, 0.93, 0.02, 0.6}
                                                    << QList<bool>{true, true, true, true, true};
        QTest::newRow("1.5x, idle, running, idle") << 1.5 << QList<double>{0.0, 0.3, 0.31, 0.0}
                                                    << QList<bool>{false, true, true, false};
        QTest::newRow("2x, backwards") << 2.0 << QList<double>{0.7, 0.69, 0.68} << QList<bool>{true, true, true};
        // A value that is no number places nothing that moves; the frame after
        // it is whole again.
        QTest::newRow("1x, through a value that is no number")
            << 1.0 << QList<double>{0.3, std::numeric_limits<double>::quiet_NaN(), 0.31}
            << QList<bool>{true, true, true};
    }
    void aFrameMovedOnEqualsOneMadeAfresh()
    {
        // The cache keeps the last frame and recomposes only where the sheen
        // and the particles were or are: a pixel it failed to recompose would
        // keep an old colour.
        QFETCH(double, ratio);
        QFETCH(QList<double>, values);
        QFETCH(QList<bool>, running);
        BackgroundPainter::Cache kept;
        QImage moved;
        for (qsizetype i = 0; i < values.size(); ++i) {
            moved = renderPainterCached(BackgroundPainter(AppThemeStyle::neon, running[i], values[i]), kept, frame, ratio);
        }
        BackgroundPainter::Cache fresh;
        const QImage afresh =
            renderPainterCached(BackgroundPainter(AppThemeStyle::neon, running.last(), values.last()), fresh, frame, ratio);
        const Difference d = compare(afresh, moved);
        QVERIFY2(d.worst == 0, qPrintable(QStringLiteral("%1 at %2, %3").arg(d.worst).arg(d.at.x()).arg(d.at.y())));
    }

    void sheenBoundsAreThoseOfItsOutline_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("start") << 0.0 << frame;
        QTest::newRow("highest start") << 0.25 << frame;
        QTest::newRow("lowest start") << 0.75 << frame;
        QTest::newRow("near the end, fractional size") << 0.999 << QSizeF(300.5, 400.25);
        QTest::newRow("wide and low") << 0.4 << QSizeF(1600, 240);
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << frame;
    }
    void sheenBoundsAreThoseOfItsOutline()
    {
        // Worked out from the curves for each animation step, they must hold
        // all of the outline the frame fills, and no more than it.
        QFETCH(double, value);
        QFETCH(QSizeF, size);
        const BackgroundPainter painter(AppThemeStyle::neon, true, value);
        const QRectF bounds = painter.sheenBounds(size);
        const QRectF outline = painter.sheenPath(size).boundingRect();
        for (const auto &[a, b] : {std::pair(bounds.left(), outline.left()), std::pair(bounds.top(), outline.top()),
                                   std::pair(bounds.right(), outline.right()),
                                   std::pair(bounds.bottom(), outline.bottom())}) {
            QVERIFY2(std::fabs(a - b) < 1e-6, qPrintable(QStringLiteral("%1 against %2").arg(a).arg(b)));
        }
    }

    void movingRectsCoverTheSheenAndEveryParticle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("start") << 0.0 << frame;
        QTest::newRow("a quarter") << 0.25 << frame;
        QTest::newRow("near the end") << 0.999 << frame;
        QTest::newRow("fractional size") << 0.6 << QSizeF(300.5, 400.25);
    }
    void movingRectsCoverTheSheenAndEveryParticle()
    {
        QFETCH(double, value);
        QFETCH(QSizeF, size);
        const BackgroundPainter painter(AppThemeStyle::neon, true, value);
        const QRegion region = movingRegion(painter, size);
        const QRect canvas(QPoint(0, 0), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
        QVERIFY(canvas.contains(region.boundingRect()));
        const QRect sheen = painter.sheenPath(size).boundingRect().toAlignedRect() & canvas;
        QCOMPARE(region.intersected(sheen), QRegion(sheen));
        for (int i = 0; i < BackgroundPainter::particleCount; ++i) {
            const BackgroundPainter::Particle p = painter.particle(i, size);
            const QRect dot = QRectF(p.centre - QPointF(p.radius, p.radius), QSizeF(2 * p.radius, 2 * p.radius))
                                  .toAlignedRect() &
                              canvas;
            QVERIFY2(region.intersected(dot) == QRegion(dot), qPrintable(QString::number(i)));
        }
        // What does not move is left out: the frame is far from whole.
        qint64 area = 0;
        for (const QRect &r : region) {
            area += qint64(r.width()) * r.height();
        }
        QVERIFY2(area < qint64(canvas.width()) * canvas.height() / 2, qPrintable(QString::number(area)));
    }
};

VYN_TEST_GUILESS_MAIN(TestBackgroundMovingParts)
#include "test_background_moving_parts.moc"

/*
 * Checks how CoverageRaster turns polygons and paths into per-pixel coverage from 0 to 255. A
 * raster is reset to a width, a first row and a row count, takes its figures, and then gives up
 * its rows one at a time as runs, which the tests expand into plain pixel arrays. Those arrays are
 * compared with shares worked out by hand, with QPainter's own antialiased fill, and with a second
 * raster that keeps different rows.
 */
#include "paint/coverage_raster.h"

#include "support/test_registry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>
#include <vector>

namespace {
constexpr int canvasWidth = 24;
constexpr int canvasRows = 16;

// Every pixel's coverage, 0 outside the runs.
std::vector<int> rasterise(const std::vector<QPolygonF> &polygons)
{
    // Shared path for the hand-made cases: add all figures, then expand each row. An empty result
    // means that the runs broke their ordering rules, which callers have to check before indexing.
    CoverageRaster raster;
    raster.reset(canvasWidth, 0, canvasRows);
    for (const QPolygonF &polygon : polygons) {
        raster.addPolygon(polygon);
    }
    std::vector<int> pixels(std::size_t(canvasWidth * canvasRows), 0);
    std::vector<std::uint8_t> row(canvasWidth);
    std::vector<CoverageRaster::Run> runs;
    for (int y = 0; y < canvasRows; ++y) {
        raster.takeRow(y, row.data(), runs);
        // End of the previous run. The next may start right there but not before it, so no pixel
        // is written twice.
        int last = 0;
        for (const CoverageRaster::Run &run : runs) {
            // Ordered, apart, inside the canvas.
            if (run.first < last || run.last <= run.first || run.last > canvasWidth) {
                return {};
            }
            last = run.last;
            for (int x = run.first; x < run.last; ++x) {
                // A negative coverage means that the run's pixels have their own values in the row
                // buffer; otherwise the one value holds for the whole run. The buffer is read
                // nowhere else, so its content outside such runs does not matter.
                pixels[std::size_t(y * canvasWidth + x)] = run.coverage < 0 ? row[std::size_t(x)] : run.coverage;
            }
        }
    }
    return pixels;
}

QPolygonF rect(double left, double top, double right, double bottom)
{
    // The corners go clockwise on screen, and the first is not repeated, so the raster has to
    // close the outline itself. All rectangles turning the same way matters for the overlapping
    // case below.
    return QPolygonF({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}
} // namespace

class TestCoverageRaster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coverageIsTheShareOfEachPixel_data()
    {
        QTest::addColumn<std::vector<QPolygonF>>("polygons");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("coverage");
        const auto square = std::vector<QPolygonF>{rect(2, 2, 6, 6)};
        QTest::newRow("inside a whole-pixel square") << square << QPoint(3, 3) << 255;
        QTest::newRow("beside it") << square << QPoint(6, 3) << 0;
        const auto half = std::vector<QPolygonF>{rect(2.5, 2, 6.5, 6)};
        // Half of 255 is 127.5, which rounds up to 128; the quarter pixels below give 63.75 and so
        // 64.
        QTest::newRow("half a pixel, left edge") << half << QPoint(2, 3) << 128;
        QTest::newRow("half a pixel, right edge") << half << QPoint(6, 3) << 128;
        QTest::newRow("half a pixel, inside") << half << QPoint(4, 3) << 255;
        const auto quarter = std::vector<QPolygonF>{rect(2.5, 2.5, 6, 6)};
        QTest::newRow("a quarter at a corner") << quarter << QPoint(2, 2) << 64;
        // The diagonal halves each pixel it crosses.
        const auto triangle = std::vector<QPolygonF>{QPolygonF({{0, 0}, {8, 0}, {8, 8}})};
        QTest::newRow("on a diagonal") << triangle << QPoint(4, 4) << 128;
        QTest::newRow("above it") << triangle << QPoint(5, 4) << 255;
        QTest::newRow("below it") << triangle << QPoint(3, 4) << 0;
        // The left edge at x = -10 is off the canvas but still has to count; if it were dropped,
        // nothing would open the figure and pixel 0 would come out empty.
        const auto offLeft = std::vector<QPolygonF>{rect(-10, 1, 3, 4)};
        QTest::newRow("reaching past the left edge") << offLeft << QPoint(0, 2) << 255;
        const auto offRight = std::vector<QPolygonF>{rect(20, 1, 40, 4)};
        QTest::newRow("reaching past the right edge") << offRight << QPoint(23, 2) << 255;
        const auto overlapping = std::vector<QPolygonF>{rect(2, 2, 6, 6), rect(4, 4, 8, 8)};
        // Pixel (5, 5) lies in both squares. Their coverage has to stop at 255 instead of adding
        // up to twice that or cancelling out as under an even-odd rule.
        QTest::newRow("two figures overlapping") << overlapping << QPoint(5, 5) << 255;
        QTest::newRow("the second alone") << overlapping << QPoint(7, 7) << 255;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Each of the first figure's four edges touches a point with a NaN or an infinity, so no
        // usable edge is left of it. The square after it shows that such input does not spoil the
        // raster for others.
        const auto broken = std::vector<QPolygonF>{QPolygonF({{2, 2}, {nan, 5}, {inf, 9}, {2, -inf}}), rect(4, 4, 6, 6)};
        QTest::newRow("points that are not numbers cover nothing") << broken << QPoint(3, 3) << 0;
        QTest::newRow("beside them a figure is whole") << broken << QPoint(5, 5) << 255;
        const auto thin = std::vector<QPolygonF>{rect(3.25, 1, 3.5, 9)};
        // Both edges fall into the same pixel column, 0.25 apart, so the pixel has to get the
        // difference between them: a quarter, 64.
        QTest::newRow("a sliver within one pixel") << thin << QPoint(3, 5) << 64;
    }
    void coverageIsTheShareOfEachPixel()
    {
        QFETCH(std::vector<QPolygonF>, polygons);
        QFETCH(QPoint, pixel);
        QFETCH(int, coverage);
        const std::vector<int> pixels = rasterise(polygons);
        // Has to come before the lookup, which would read past the end of an empty vector.
        QVERIFY2(!pixels.empty(), "runs out of order");
        QCOMPARE(pixels[std::size_t(pixel.y() * canvasWidth + pixel.x())], coverage);
    }

    void aReusedRasterStartsClear()
    {
        // A row left untaken must not leak into the next figure.
        CoverageRaster raster;
        raster.reset(canvasWidth, 0, canvasRows);
        raster.addPolygon(rect(2, 2, 6, 6));
        // Starting at row 1 instead of 0 also shifts which row each slot of the raster stands for.
        // Row 3 crosses both squares, so remains of the first would show up at x = 2 to 5.
        raster.reset(canvasWidth, 1, canvasRows);
        raster.addPolygon(rect(10, 3, 12, 5));
        std::vector<std::uint8_t> row(canvasWidth);
        std::vector<CoverageRaster::Run> runs;
        raster.takeRow(3, row.data(), runs);
        for (const CoverageRaster::Run &run : runs) {
            for (int x = run.first; x < run.last; ++x) {
                const int coverage = run.coverage < 0 ? row[std::size_t(x)] : run.coverage;
                QCOMPARE(coverage, x >= 10 && x < 12 ? 255 : 0);
            }
        }
        // With no runs at all, the loop above would have compared nothing and passed.
        QVERIFY(!runs.empty());
    }

    void pathEdgesLandWhereQPainterPutsThem()
    {
        // A curved figure against QPainter's own anti-aliased fill.
        QPainterPath path;
        path.moveTo(1, 3);
        path.cubicTo(8, -2, 14, 12, 23, 4);
        path.lineTo(23, 12);
        path.cubicTo(15, 15, 6, 6, 1, 14);
        path.closeSubpath();
        for (const double scale : {1.0, 0.5}) {
            QImage image(canvasWidth, canvasRows, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels. From a transparent start, one opaque white fill
            // leaves an alpha equal to the coverage.
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(scale, scale);
                p.fillPath(path, Qt::white);
            }
            CoverageRaster raster;
            raster.reset(canvasWidth, 0, canvasRows);
            // The raster takes the scale as an argument where QPainter has it in its transform, so
            // both flatten the same curve at the same final size.
            raster.addPath(path, scale);
            std::vector<std::uint8_t> row(canvasWidth);
            std::vector<CoverageRaster::Run> runs;
            int worst = 0;
            for (int y = 0; y < canvasRows; ++y) {
                raster.takeRow(y, row.data(), runs);
                // Begins at 0 for every row because runs leave out uncovered pixels.
                std::vector<int> ours(canvasWidth, 0);
                for (const CoverageRaster::Run &run : runs) {
                    for (int x = run.first; x < run.last; ++x) {
                        ours[std::size_t(x)] = run.coverage < 0 ? row[std::size_t(x)] : run.coverage;
                    }
                }
                for (int x = 0; x < canvasWidth; ++x) {
                    worst = std::max(worst, std::abs(ours[std::size_t(x)] - qAlpha(image.pixel(x, y))));
                }
            }
            // Two rasterisers flatten curves and round differently, so up to 8 of 255, about 3 %,
            // is accepted here, unlike the exact values for straight edges above.
            QVERIFY2(worst <= 8, qPrintable(QStringLiteral("scale %1: %2").arg(scale).arg(worst)));
        }
    }

    void aFewRowsTakeWhatTheWholeRasterGivesThem()
    {
        // Curves wholly above or below the rows kept are not flattened; the
        // rows kept must still take exactly what a raster of every row gives
        // them, edges left of the canvas included.
        QPainterPath path;
        path.moveTo(-3, 2);
        // This figure starts at x = -3, so its closing edge is wholly left of the canvas yet
        // decides the coverage of the first pixels.
        path.cubicTo(8, -2, 14, 6, 23, 3);
        path.lineTo(23, 7);
        path.cubicTo(15, 10, 6, 4, -3, 9);
        path.closeSubpath();
        // The ellipse spans y = 9.8 to 15, while the figure above ends at y = 9. Bands from row 10
        // down therefore have the first figure wholly above them, and bands ending by row 6 have
        // the ellipse wholly below.
        path.addEllipse(QPointF(12, 12.4), 3.3, 2.6);
        // Rasterises count rows from top onwards and returns them in order, so entry i is canvas
        // row top + i. takeRow is given the canvas row, not the index within the band.
        const auto rows = [&](int top, int count) {
            CoverageRaster raster;
            raster.reset(canvasWidth, top, count);
            raster.addPath(path, 1.0, QPointF(0.25, 0));
            std::vector<std::vector<int>> taken;
            std::vector<std::uint8_t> row(canvasWidth);
            std::vector<CoverageRaster::Run> runs;
            for (int y = top; y < top + count; ++y) {
                raster.takeRow(y, row.data(), runs);
                std::vector<int> pixels(canvasWidth, 0);
                for (const CoverageRaster::Run &run : runs) {
                    for (int x = run.first; x < run.last; ++x) {
                        pixels[std::size_t(x)] = run.coverage < 0 ? row[std::size_t(x)] : run.coverage;
                    }
                }
                taken.push_back(pixels);
            }
            return taken;
        };
        const auto whole = rows(0, canvasRows);
        for (const auto &[top, count] : {std::pair(0, 2), std::pair(2, 3), std::pair(5, 1), std::pair(6, 4),
                                         std::pair(10, 2), std::pair(12, 1), std::pair(13, 3), std::pair(4, 9)}) {
            const auto part = rows(top, count);
            for (int i = 0; i < count; ++i) {
                // No tolerance here: both rasters see the same path at the same scale and offset,
                // so any difference comes from the rows that were left out.
                QVERIFY2(part[std::size_t(i)] == whole[std::size_t(top + i)],
                         qPrintable(QStringLiteral("row %1 of rows %2 to %3").arg(top + i).arg(top).arg(top + count)));
            }
        }
    }
};

// The .moc file included below carries the meta-object code, which is needed there because the
// Q_OBJECT class is defined in a source file.
VYN_TEST_GUILESS_MAIN(TestCoverageRaster)
#include "test_coverage_raster.moc"

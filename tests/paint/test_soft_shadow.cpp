/*
 * Checks softShadow pixel for pixel against a slow, direct Gaussian blur written out here. Each
 * data row names a shape, a logical size, a pixel ratio and a blur; the shape is painted in white,
 * then the same image, sigma and colour go to both the reference and softShadow. Only the ink's
 * alpha matters to the reference, which blurs it across, then down, and tints the result. The
 * comparison allows no tolerance, so the order of the float operations in the reference is part of
 * what is tested.
 */
#include "paint/soft_shadow.h"

#include "paint_test_util.h"
#include "support/test_registry.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The shadow as a plain two-pass Gaussian convolution, one output pixel at a
// time: the picture the shadows of the gauge's texts have always had.
QImage referenceShadow(const QImage &source, double sigma, const QColor &colour)
{
    const QImage alpha = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = alpha.width();
    const int height = alpha.height();
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[std::size_t(y * width + x)] = float(qAlpha(alpha.pixel(x, y))) / 255.0f;
        }
    }
    // Sigma comes in logical pixels while the loops walk device pixels: a sigma of 3 at ratio 2
    // blurs with 6. At zero the blur is skipped, which also avoids dividing by zero in the
    // weights, and the plane stays the bare ink.
    const double pixelSigma = sigma * source.devicePixelRatio();
    if (pixelSigma > 0) {
        // At least one tap on either side, so the kernel never has fewer than three weights.
        const int half = std::max(1, shadowMargin(pixelSigma));
        std::vector<float> weights(std::size_t(2 * half + 1));
        double total = 0;
        for (int i = -half; i <= half; ++i) {
            const double w = std::exp(-0.5 * i * i / (pixelSigma * pixelSigma));
            weights[std::size_t(i + half)] = float(w);
            total += w;
        }
        // Scaling the weights to a sum of 1 keeps the coverage deep inside a large solid area at
        // 1, although the kernel is cut off at `half`.
        for (float &w : weights) {
            w = float(w / total);
        }
        // The first pass needs its own buffer: written back into `plane`, blurred values would
        // feed the taps of the next pixels in the row.
        std::vector<float> across(plane.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                // Taps off the canvas are dropped without rescaling the rest, so the outside
                // counts as transparent. With half = 2 and x = 0, j runs from 0 to 2 and uses
                // weights 2 to 4. Adding in another order could round differently and break the
                // exact match.
                for (int j = std::max(0, x - half); j <= std::min(width - 1, x + half); ++j) {
                    sum += plane[std::size_t(y * width + j)] * weights[std::size_t(j - x + half)];
                }
                across[std::size_t(y * width + x)] = sum;
            }
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                float sum = 0;
                for (int j = std::max(0, y - half); j <= std::min(height - 1, y + half); ++j) {
                    sum += across[std::size_t(j * width + x)] * weights[std::size_t(j - y + half)];
                }
                plane[std::size_t(y * width + x)] = sum;
            }
        }
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(source.devicePixelRatio());
    const QRgb rgba = colour.rgba();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rounding in the float sums can carry solid ink slightly past 1, which would push a
            // channel out of range.
            const float coverage = std::clamp(plane[std::size_t(y * width + x)], 0.0f, 1.0f);
            const double a = qAlpha(rgba) / 255.0 * coverage;
            // The channels are multiplied by alpha here because setPixel stores the value as it is
            // in a premultiplied image. Alpha 107 at full coverage gives a = 107/255, so a blue of
            // 255 is stored as 107.
            out.setPixel(x, y,
                         qRgba(int(std::lround(qRed(rgba) * a)), int(std::lround(qGreen(rgba) * a)),
                               int(std::lround(qBlue(rgba) * a)), int(std::lround(255 * a))));
        }
    }
    return out;
}

// A white shape on a transparent canvas of `size` logical pixels.
QImage shape(const QString &kind, QSizeF size, double ratio)
{
    QImage image = blankCanvas(size, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    if (kind == QLatin1String("text")) {
        QFont font;
        font.setPixelSize(40);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, QStringLiteral("312.4"));
    } else if (kind == QLatin1String("edges")) {
        // Ink on every border, where the taps run off the canvas.
        p.drawRect(QRectF(0, 0, size.width(), 3));
        p.drawRect(QRectF(0, size.height() - 2, size.width(), 2));
        p.drawEllipse(QPointF(0, size.height() / 2), 6, 6);
        p.drawEllipse(QPointF(size.width(), size.height() / 3), 5, 5);
    } else if (kind == QLatin1String("dot")) {
        // The one-wide pen adds half a pixel on each side, so on a 21 x 13 canvas the ink spans 10
        // to 12 across and 6 to 8 down.
        p.drawRect(QRectF(size.width() / 2, size.height() / 2, 1, 1));
    }
    // A kind that matches no branch, such as "none", leaves the canvas without ink.
    return image;
}
} // namespace

class TestSoftShadow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainGaussian_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("blur");
        QTest::newRow("the gauge's figure, 1x") << QStringLiteral("text") << QSizeF(200, 120) << 1.0 << 18.0;
        QTest::newRow("the gauge's figure, 2x") << QStringLiteral("text") << QSizeF(200, 120) << 2.0 << 18.0;
        // 201 x 121 at 1.5 comes to 301.5 x 181.5 device pixels, so the logical size does not fall
        // on whole pixels.
        QTest::newRow("the gauge's figure, 1.5x") << QStringLiteral("text") << QSizeF(201, 121) << 1.5 << 18.0;
        QTest::newRow("ink on the borders") << QStringLiteral("edges") << QSizeF(90, 70) << 1.0 << 18.0;
        QTest::newRow("narrower than the kernel") << QStringLiteral("edges") << QSizeF(7, 50) << 1.0 << 18.0;
        QTest::newRow("one pixel, small blur") << QStringLiteral("dot") << QSizeF(21, 13) << 1.0 << 2.0;
        QTest::newRow("nothing to blur") << QStringLiteral("none") << QSizeF(40, 30) << 2.0 << 18.0;
        QTest::newRow("no blur") << QStringLiteral("text") << QSizeF(200, 60) << 1.0 << 0.0;
    }
    void matchesAPlainGaussian()
    {
        // The shadow is made row by row, skipping rows without ink; every
        // pixel must still be the plain convolution's, exactly.
        QFETCH(QString, kind);
        QFETCH(QSizeF, size);
        QFETCH(double, ratio);
        QFETCH(double, blur);
        const QImage source = shape(kind, size, ratio);
        const QColor colour = QColor::fromRgbF(0.0f, 0.9f, 1.0f, 0.42f);
        const QImage expected = referenceShadow(source, shadowSigma(blur), colour);
        const QImage shadow = softShadow(source, shadowSigma(blur), colour);
        // A size mismatch ends the test here, before the loops read `shadow` at positions taken
        // from `expected`.
        QCOMPARE(shadow.size(), expected.size());
        QCOMPARE(shadow.devicePixelRatio(), ratio);
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (shadow.pixel(x, y) != expected.pixel(x, y)) {
                    QFAIL(qPrintable(QStringLiteral("%1 instead of %2 at %3, %4")
                                         .arg(shadow.pixel(x, y), 8, 16)
                                         .arg(expected.pixel(x, y), 8, 16)
                                         .arg(x)
                                         .arg(y)));
                }
            }
        }
    }
};

VYN_TEST_MAIN(TestSoftShadow)
#include "test_soft_shadow.moc"

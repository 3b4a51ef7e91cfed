#include "paint/device_pixels.h"

#include "paint_test_util.h"
#include "support/test_registry.h"

#include <QPainter>
#include <QTest>

namespace {
// A see-through picture of 300 x 90 logical pixels with marks far apart and
// close together, on some rows only, at the ratio given.
QPixmap sparsePicture(double ratio)
{
    QImage image = blankCanvas(QSizeF(300, 90), ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4.3, 3.2, 30, 20));    // far left
    p.drawRect(QRectF(45.5, 5, 10, 8));        // a narrow gap after it
    p.drawEllipse(QRectF(250.25, 10, 40, 30)); // far right
    p.fillRect(QRectF(120, 60, 1, 1), QColor(0, 0, 0, 1)); // barely there
    p.end();
    return QPixmap::fromImage(image);
}

// An opaque canvas whose every pixel differs from its neighbours.
QImage patternedCanvas(double ratio)
{
    QImage canvas(int(std::ceil(340 * ratio)), int(std::ceil(120 * ratio)), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            canvas.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
        }
    }
    return canvas;
}
} // namespace

class TestDevicePixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visiblePartsDrawTheWholePicture_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }
    // Drawn from its visible parts, a picture leaves the same pixels as drawn
    // whole, and the parts leave most of a sparse picture out.
    void visiblePartsDrawTheWholePicture()
    {
        QFETCH(double, ratio);
        const QPixmap picture = sparsePicture(ratio);
        const QList<QRect> parts = visibleBands(picture.toImage());
        QImage whole = patternedCanvas(ratio);
        QImage fromParts = whole;
        {
            QPainter p(&whole);
            drawPixmapInBands(p, QPointF(12, 9), picture);
        }
        {
            QPainter p(&fromParts);
            drawPixmapParts(p, QPointF(12, 9), picture, parts);
        }
        QCOMPARE(fromParts, whole);

        qint64 drawn = 0;
        for (const QRect &part : parts) {
            QVERIFY(picture.rect().contains(part));
            drawn += qint64(part.width()) * part.height();
        }
        const qint64 all = qint64(picture.width()) * picture.height();
        // A ratio that does not divide whole pixels draws whole bands.
        if (ratio == 1.5) {
            QVERIFY(drawn < all);
        } else {
            QVERIFY2(drawn < all / 2, qPrintable(QStringLiteral("%1 of %2").arg(drawn).arg(all)));
        }
    }
};

VYN_TEST_MAIN(TestDevicePixels)
#include "test_device_pixels.moc"

#include "paint/speed_glyph_painter.h"
#include "paint/vyn_speed_logo_painter.h"
#include "ui/product_glyph.h"
#include "ui/vyn_minimal_logo.h"
#include "ui/vyn_product_lockup.h"

#include "paint_test_util.h"
#include "support/support.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;

bool isWhite(const QColor &c)
{
    return c.alpha() > 150 && c.red() > 220 && c.green() > 220 && c.blue() > 220;
}

bool isCyan(const QColor &c)
{
    return c.alpha() > 150 && c.red() < 110 && c.green() > 180 && c.blue() > 180;
}

// Renders with a margin around the canvas, so what reaches past it shows.
template <class Painter>
QImage renderWithMargin(const Painter &painter, QSizeF size, double margin, double ratio)
{
    QImage image(int((size.width() + 2 * margin) * ratio), int((size.height() + 2 * margin) * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(margin, margin);
    painter.paint(p, size);
    return image;
}
} // namespace

Q_DECLARE_METATYPE(AppLanguage)

class TestBrandMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    void glyphOnItsCanvas()
    {
        // 22 x 16: g = (11, 15.68), radius 9.24, needle tip (14.96, 4.48).
        const QImage image = renderPainter(SpeedGlyphPainter(), QSizeF(22, 16), 8.0);
        const auto at = [&](double angle) { return QPointF(11 + 9.24 * std::cos(angle), 15.68 + 9.24 * std::sin(angle)); };
        // The active part covers the first 63 degrees from -165.6 degrees.
        QVERIFY(isCyan(colourAt(image, at(-0.92 * pi + 0.05))));
        QVERIFY(isCyan(colourAt(image, at(-0.92 * pi + 0.3 * pi))));
        const QColor scale = colourAt(image, at(-0.92 * pi + 0.6 * pi));
        QVERIFY2(std::abs(scale.red() - 0x59) < 6 && std::abs(scale.green() - 0x60) < 6 && std::abs(scale.blue() - 0x7E) < 6,
                 qPrintable(scale.name()));
        QVERIFY(!isCyan(colourAt(image, at(-0.92 * pi + 0.8 * pi))));
        // Nothing above the arc's left part, away from the needle.
        QCOMPARE(colourAt(image, 3, 3).alpha(), 0);
        // The needle runs from g to its tip.
        QVERIFY(isWhite(colourAt(image, 14.8, 4.8)));
        QVERIFY(isWhite(colourAt(image, 12.98, 10.08)));
        QCOMPARE(colourAt(image, 17, 4.48).alpha(), 0);
    }

    void logoMarkOnItsCanvas()
    {
        // 128 x 48: d = (23.04, 19.2), dial radius 12, needle tip (35.2, 13.92).
        const QSizeF canvas(128, 48);
        const QImage image = renderWithMargin(VynSpeedLogoPainter(), canvas, 8, 4.0);
        const auto dial = [&](double angle) {
            return QPointF(8 + 23.04 + 12 * std::cos(angle), 8 + 19.2 + 12 * std::sin(angle));
        };
        // The sweep gradient runs cyan -> white -> magenta from 0.82 pi to
        // 1.95 pi, clockwise: cyan near the arc's start below 9 o'clock,
        // almost white over the top left, pink towards its end.
        const QColor start = colourAt(image, dial(0.91 * pi));
        const QColor middle = colourAt(image, dial(1.37 * pi));
        const QColor end = colourAt(image, dial(1.67 * pi));
        QVERIFY2(start.green() > start.red() + 100, qPrintable(start.name()));
        QVERIFY2(middle.red() > 200 && middle.green() > 200, qPrintable(middle.name()));
        QVERIFY2(end.red() > end.green() + 30 && end.blue() > end.green(), qPrintable(end.name()));
        // The arc is open: nothing on the circle below the dial centre.
        QVERIFY(colourAt(image, dial(0.5 * pi)).alpha() < 40);
        // Needle and hub.
        QVERIFY(colourAt(image, 8 + 35.0, 8 + 14.1).alpha() > 150);
        // (The hub is white under the faint cyan glow.)
        const QColor hub = colourAt(image, 8 + 23.04, 8 + 19.2);
        QVERIFY2(hub.alpha() > 240 && hub.red() > 180 && hub.green() > 220, qPrintable(hub.name()));
        // The glow oval (135.68 x 48.96 around (65.28, 24.96)) reaches past
        // the left edge and the bottom of the box; just outside it, nothing.
        QVERIFY(colourAt(image, 8 - 2.0, 8 + 24.96).alpha() > 0);
        QCOMPARE(colourAt(image, 8 - 3.2, 8 + 24.96).alpha(), 0);
        QVERIFY(colourAt(image, 8 + 45, 8 + 48.2).alpha() > 0);
        const QRectF glow = VynSpeedLogoPainter::glowRect(canvas);
        QVERIFY(std::abs(glow.width() - 135.68) < 1e-9 && std::abs(glow.height() - 48.96) < 1e-9);
        QVERIFY(std::abs(glow.center().x() - 65.28) < 1e-9 && std::abs(glow.center().y() - 24.96) < 1e-9);
    }

    void wordTakesTheGradientIncludingItsGlows()
    {
        const QImage word = VynMinimalLogoPainter::wordImage(1.0);
        const double m = VynMinimalLogoPainter::wordImageMargin();
        const QRectF box = VynMinimalLogoPainter::wordRect();
        // Strongest pixel of a column, in the word's own box.
        const auto strongest = [&](double x) {
            QColor best(Qt::transparent);
            for (int y = int(m); y < int(m + box.height()); ++y) {
                const QColor c = word.pixelColor(int(m + x), y);
                if (c.alpha() > best.alpha()) {
                    best = c;
                }
            }
            return best;
        };
        // Near the left edge: cyan; at 0.6 of the width: white; near the
        // right edge: the magenta end.
        const QColor left = strongest(0.06 * box.width());
        const QColor right = strongest(0.95 * box.width());
        QVERIFY2(left.alpha() > 200 && left.green() > left.red() + 100, qPrintable(left.name()));
        QVERIFY2(right.alpha() > 200 && right.red() > right.green() + 60, qPrintable(right.name()));
        // The glows beyond the box take the end colours too, at low opacity.
        const QColor glowLeft = word.pixelColor(int(m - 6), int(m + box.height() / 2));
        const QColor glowRight = word.pixelColor(int(m + box.width() + 6), int(m + box.height() / 2));
        QVERIFY(glowLeft.alpha() > 5 && glowLeft.alpha() < 200);
        QVERIFY2(glowLeft.green() > glowLeft.red() + 60, qPrintable(glowLeft.name()));
        QVERIFY(glowRight.alpha() > 5 && glowRight.alpha() < 200);
        QVERIFY2(glowRight.red() > glowRight.green() + 60, qPrintable(glowRight.name()));
        // The word sits in the middle of the 128 x 48 box, 0.9 x 41 high.
        QVERIFY(std::abs(box.center().x() - 64) < 1e-9 && std::abs(box.center().y() - 24) < 1e-9);
        QVERIFY(std::abs(box.height() - 36.9) < 1e-9);
    }

    void logoWidgetLeavesRoomForItsGlows()
    {
        VynMinimalLogo logo;
        const QMargins m = logo.paintMargins();
        QVERIFY(m.left() >= 3 && m.top() > 0 && m.bottom() >= 2);
        QCOMPARE(logo.sizeHint(), QSize(128 + m.left() + m.right(), 48 + m.top() + m.bottom()));
        QCOMPARE(logo.boxRect(), QRect(m.left(), m.top(), 128, 48));
    }

    void productGlyphIsFixedSize()
    {
        ProductGlyph glyph;
        QCOMPARE(glyph.size(), QSize(22, 16));
        const QImage image = glyph.grab().toImage();
        QVERIFY(isWhite(image.pixelColor(13, 9)) || image.pixelColor(13, 9).alpha() > 100);
    }

    void lockupLine_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("en") << AppLanguage::en << "SPEED TEST" << Qt::LeftToRight;
        QTest::newRow("ar") << AppLanguage::ar << "اختبار السرعة" << Qt::RightToLeft;
    }
    void lockupLine()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, name);
        QFETCH(Qt::LayoutDirection, direction);
        VynProductLockup lockup;
        lockup.setLanguage(language);
        QCOMPARE(lockup.productName(), name);
        QCOMPARE(lockup.productNameDirection(), direction);
        // Column: logo, gap 7, then the row; the row keeps the glyph on the
        // left and the name 7 to its right in both languages.
        const QRectF logo = lockup.logoRect();
        const QRectF glyph = lockup.glyphRect();
        const QRectF text = lockup.nameRect();
        QCOMPARE(logo.size(), QSizeF(128, 48));
        QVERIFY(std::abs(glyph.top() - (logo.bottom() + 7)) < 3);
        QVERIFY(std::abs(text.left() - (glyph.right() + 7)) < 1e-9);
        QVERIFY(std::abs(glyph.center().y() - text.center().y()) < 1e-9);
        // Both the logo and the row are centred in the column.
        const double middle = lockup.contentRect().center().x();
        QVERIFY(std::abs(logo.center().x() - middle) < 1e-9);
        QVERIFY(std::abs((glyph.left() + text.right()) / 2 - middle) < 1e-9);
        // The name is drawn in light text where the layout puts it.
        lockup.resize(lockup.sizeHint());
        const QImage image = lockup.grab().toImage();
        int lit = 0;
        for (int y = int(text.top()); y < int(text.bottom()); ++y) {
            for (int x = int(text.left()); x < int(text.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                lit += (c.alpha() > 200 && std::abs(c.red() - 0xD4) < 30 && std::abs(c.blue() - 0xE8) < 30) ? 1 : 0;
            }
        }
        QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
        // The glyph's needle, in the row's glyph box.
        QVERIFY(image.pixelColor(int(glyph.left() + 13), int(glyph.top() + 9)).alpha() > 100);
    }

    void languageChangeRelaysTheLine()
    {
        VynProductLockup lockup;
        lockup.setLanguage(AppLanguage::en);
        const QRectF english = lockup.nameRect();
        lockup.setLanguage(AppLanguage::ar);
        QVERIFY(lockup.nameRect().width() != english.width());
        QCOMPARE(lockup.language(), AppLanguage::ar);
    }
};

VYN_TEST_MAIN(TestBrandMarks)
#include "test_brand_marks.moc"

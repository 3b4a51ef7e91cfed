/*
 * Checks the status row and its spinner: the empty state, how text and spinner share the row, the
 * two-line cut of long text, and the pixels of the ring. Layout tests show the widget and read
 * visibility and geometry. Drawing tests render onto a transparent image, so whatever is not
 * painted keeps alpha 0. The last test compares the spinner with a ring and arc that QPainter
 * draws for the same phase.
 */
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/bottom_status.h"
#include "ui/plain_text_label.h"
#include "ui/small_spinner.h"

#include "../paint/paint_test_util.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

class TestBottomStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before the first test; text widths, and with them the layout, depend on the
    // font.
    void initTestCase() { ensureAppFonts(); }

    void idleWithoutStatusKeepsAnEmpty42HighArea()
    {
        BottomStatus status;
        status.resize(400, status.sizeHint().height());
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        QCOMPARE(status.sizeHint().height(), 42);
        QVERIFY(!status.spinner()->isVisible());
        QVERIFY(!status.statusLabel()->isVisible());
        QImage image(status.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the window's own background, which
        // would otherwise fill the image and hide whether the row itself paints anything.
        status.render(&image, {}, {}, QWidget::DrawChildren);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
            }
        }
    }

    void spinnerStandsRightOfTheStatusWhileRunning()
    {
        BottomStatus status;
        status.resize(400, 60);
        status.setStatus(QStringLiteral("Testing Gaming routes"));
        status.setRunning(true);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        QVERIFY(status.spinner()->isVisible());
        QVERIFY(status.statusLabel()->isVisible());
        QVERIFY(status.spinner()->geometry().left() >= status.statusLabel()->geometry().right());
        QCOMPARE(status.statusLabel()->text(), QString("Testing Gaming routes"));
        QVERIFY(status.height() >= 42);
        // The row is centred.
        const int left = status.statusLabel()->geometry().left();
        // QRect::right() is the last column inside the rectangle, hence the extra 1: in a width of
        // 400, a spinner ending at column 299 leaves 100 free columns, matching a label that
        // starts at 100.
        const int right = status.width() - 1 - status.spinner()->geometry().right();
        QVERIFY(std::abs(left - right) <= 2);
    }

    void runningWithEmptyStatusShowsOnlyTheSpinner()
    {
        BottomStatus status;
        status.resize(400, 60);
        status.setRunning(true);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        QVERIFY(status.spinner()->isVisible());
        QVERIFY(!status.statusLabel()->isVisible());
        QVERIFY(status.spinner()->isAnimating());
    }

    void finishedStatusWithoutSpinner()
    {
        BottomStatus status;
        status.resize(400, 60);
        status.setRunning(true);
        status.setStatus(QStringLiteral("Measured"));
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        // Running ends only after the window is exposed, so the spinner has to go from shown to
        // hidden while the text stays.
        status.setRunning(false);
        QVERIFY(!status.spinner()->isVisible());
        QVERIFY(!status.spinner()->isAnimating());
        QVERIFY(status.statusLabel()->isVisible());
    }

    void longStatusIsCutOnTwoLines()
    {
        PlainTextLabel text;
        text.setMaxLines(2);
        // Sixty words are far too long for two lines at either width used below, so both heights
        // are those of the two-line limit and must agree.
        text.setText(QString("word ").repeated(60).trimmed());
        const QStringList lines = text.displayedLines(200);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QCOMPARE(text.heightForWidth(200), text.heightForWidth(100));
    }

    void spinnerAnimatesOnlyWhileVisible()
    {
        SmallSpinner spinner;
        QCOMPARE(spinner.size(), QSize(42, 42));
        QVERIFY(!spinner.isAnimating());
        spinner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spinner));
        QVERIFY(spinner.isAnimating());
        // The phase may have moved already by now, so the test asks for a change and not for a
        // start at 0.
        const double first = spinner.phase();
        QTRY_VERIFY(spinner.phase() != first);
        spinner.hide();
        QVERIFY(!spinner.isAnimating());
    }

    void spinnerDrawsTrackAndArc()
    {
        SmallSpinner spinner;
        QImage image(42, 42, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The spinner was never shown, so its animation has not started and the arc has its
        // resting length.
        spinner.render(&image, {}, {}, QWidget::DrawChildren);
        // At rest the arc covers part of the ring and the track the rest.
        bool track = false;
        bool arc = false;
        for (int y = 0; y < 42; ++y) {
            for (int x = 0; x < 42; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Blended edge pixels are skipped, because their colour need not equal a pen
                // colour exactly. rgb() then drops the alpha on both sides, so a pixel of alpha
                // 250 can still match.
                if (c.alpha() < 250) {
                    continue;
                }
                track = track || c.rgb() == QColor::fromRgba(0xFF20253F).rgb();
                arc = arc || c.rgb() == QColor::fromRgba(0xFF2BE2EC).rgb();
            }
        }
        QVERIFY(track);
        QVERIFY(arc);
        // Nothing is drawn in the middle.
        QCOMPARE(image.pixelColor(21, 21).alpha(), 0);
    }

    void spinnerArcIsTheOneQPainterDraws_data()
    {
        QTest::addColumn<double>("phase");
        // The arc at rest, growing past 12 o'clock, longest, and shrinking,
        // where a wrong way round or a wrong start shows at once. (A widget
        // renders at its screen's pixel ratio; the stroke's own scaling is
        // held to QPainter's by the gauge's tests.)
        QTest::newRow("at rest") << 0.0;
        QTest::newRow("growing") << 0.13;
        QTest::newRow("longest") << 0.5;
        QTest::newRow("shrinking") << 0.77;
    }
    void spinnerArcIsTheOneQPainterDraws()
    {
        QFETCH(double, phase);
        SmallSpinner spinner;
        spinner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spinner));
        // The animation is reached as a child object of the spinner, which lets the test set the
        // phase instead of waiting for it.
        auto *animation = spinner.findChild<QVariantAnimation *>();
        QVERIFY(animation != nullptr);
        // Still running, and drawn before its next tick.
        animation->setCurrentTime(int(phase * animation->duration()));
        // The time was cut to whole milliseconds, so this confirms that the phase survived the
        // cut; the expected arc is computed from the same number.
        QCOMPARE(spinner.phase(), phase);
        const auto canvas = [] {
            QImage image(42, 42, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        QImage drawn = canvas();
        spinner.render(&drawn, {}, {}, QWidget::DrawChildren);
        QImage expected = canvas();
        {
            // The enclosing braces end this painter before its image is read.
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            // A stroke 2 wide reaches 1 pixel to each side of this box, so the ring spans 0 to 42
            // and just fills the image.
            const QRectF box(1, 1, 40, 40);
            p.setPen(QPen(QColor::fromRgba(0xFF20253F), 2.0));
            p.drawEllipse(box);
            QPen pen(QColor::fromRgba(0xFF2BE2EC), 2.0);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // The sweep swings between 30 and 270 degrees: phase 0 gives 30, phase 0.5 gives 30 +
            // 240 = 270, and 0.13 gives about 68.
            const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase));
            // drawArc counts in sixteenths of a degree, anticlockwise from 3 o'clock, so 90 is 12
            // o'clock and a negative sweep runs clockwise. At phase 0.5 the start is 90 - 360 =
            // -270, which is 12 o'clock again.
            p.drawArc(box, int((90.0 - 720.0 * phase) * 16), int(-sweep * 16));
        }
        // Only the anti-aliased rims may differ, and by a little.
        int far = 0;
        double total = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int d = maxChannelDifference(drawn.pixel(x, y), expected.pixel(x, y));
                total += d;
                far += d > 96 ? 1 : 0;
            }
        }
        // The mean is taken over all 1764 pixels, empty ones included, so it stays small even for
        // a misplaced arc; the count of far pixels catches that case.
        const double mean = total / (drawn.width() * drawn.height());
        QVERIFY2(mean < 2.0 && far <= 2,
                 qPrintable(QStringLiteral("mean %1, %2 pixels far apart").arg(mean).arg(far)));
    }
};

VYN_TEST_MAIN(TestBottomStatus)
#include "test_bottom_status.moc"

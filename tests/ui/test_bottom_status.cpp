#include "support/support.h"
#include "support/test_registry.h"
#include "ui/bottom_status.h"
#include "ui/plain_text_label.h"
#include "ui/small_spinner.h"

#include <QImage>
#include <QTest>

class TestBottomStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        status.setRunning(false);
        QVERIFY(!status.spinner()->isVisible());
        QVERIFY(!status.spinner()->isAnimating());
        QVERIFY(status.statusLabel()->isVisible());
    }

    void longStatusIsCutOnTwoLines()
    {
        PlainTextLabel text;
        text.setMaxLines(2);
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
        spinner.render(&image, {}, {}, QWidget::DrawChildren);
        // At rest the arc covers part of the ring and the track the rest.
        bool track = false;
        bool arc = false;
        for (int y = 0; y < 42; ++y) {
            for (int x = 0; x < 42; ++x) {
                const QColor c = image.pixelColor(x, y);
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
};

VYN_TEST_MAIN(TestBottomStatus)
#include "test_bottom_status.moc"

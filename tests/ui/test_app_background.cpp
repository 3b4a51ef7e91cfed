/*
 * Drives AppBackground through real event-loop time and checks when it animates, how often it
 * paints and how often it renders its still layers. The tests switch run state, theme or size,
 * wait for frames to arrive, then read the view's own values or the paint count kept by a
 * subclass. Each test builds its own view, so no state passes between them.
 */
#include "ui/app_background.h"
#include "support/test_registry.h"


#include <QApplication>
#include <QTest>

namespace {
// Counts the frames the view paints.
class CountingBackground : public AppBackground {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Counting and then forwarding keeps the real painting, so the view goes through its
        // normal frames.
        ++paints;
        AppBackground::paintEvent(event);
    }
};
} // namespace

class TestAppBackground : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void animatesOnlyWhileRunning()
    {
        AppBackground view;
        QVERIFY(!view.isAnimating());
        QCOMPARE(view.animationValue(), 0.0);
        view.setRunning(true);
        QVERIFY(view.isAnimating());
        QTest::qWait(150);
        // On an even pass 150 / 5200 is about 0.03; 0.2 would take 1040 ms, which leaves room for
        // a slow machine. The value is read once, and no events run before the painter's copy is
        // compared with it.
        const double value = view.animationValue();
        // About 150 ms of a 5200 ms pass.
        QVERIFY2(value > 0 && value < 0.2, qPrintable(QString::number(value)));
        QVERIFY(view.painter().running());
        QCOMPARE(view.painter().animationValue(), value);
        // The end of a run stops the animation and rests it at 0 at once.
        view.setRunning(false);
        QVERIFY(!view.isAnimating());
        QCOMPARE(view.animationValue(), 0.0);
        QVERIFY(!view.painter().running());
        // A tick still arriving after the stop would move the value off 0 during this wait.
        QTest::qWait(60);
        QCOMPARE(view.animationValue(), 0.0);
    }

    void themeChangeWhileRunningKeepsTheAnimationGoing()
    {
        AppBackground view;
        view.setRunning(true);
        QTest::qWait(120);
        const double before = view.animationValue();
        view.setStyle(AppThemeStyle::graphite);
        QVERIFY(view.isAnimating());
        QCOMPARE(view.themeStyle(), AppThemeStyle::graphite);
        // An animation restarted by the theme change would fall back to 0, below the value reached
        // in 120 ms.
        QVERIFY(view.animationValue() >= before);
        QTest::qWait(60);
        QVERIFY(view.animationValue() > before);
    }

    void repaintsOnlyWhenSomethingChanges()
    {
        CountingBackground view;
        view.resize(280, 450);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Late paints from showing the window must land before the counter is cleared.
        QTest::qWait(50);
        view.paints = 0;
        // Idle: nothing moves, nothing is painted.
        QTest::qWait(200);
        QCOMPARE(view.paints, 0);
        // The same inputs again change nothing.
        view.setStyle(AppThemeStyle::neon);
        view.setRunning(false);
        QTest::qWait(50);
        QCOMPARE(view.paints, 0);
        // A theme change while idle: one repaint.
        view.setStyle(AppThemeStyle::ocean);
        // The retry ends at the first paint; the wait after it proves that no second one follows.
        QTRY_COMPARE(view.paints, 1);
        QTest::qWait(100);
        QCOMPARE(view.paints, 1);
        // Running: a frame after frame.
        view.setRunning(true);
        QTest::qWait(300);
        QVERIFY2(view.paints > 5, qPrintable(QString::number(view.paints)));
        view.setRunning(false);
        // The repaint caused by stopping may still be pending, so it gets time to land before the
        // count is taken.
        QTest::qWait(50);
        const int after = view.paints;
        QTest::qWait(200);
        QCOMPARE(view.paints, after);
    }

    void stillLayersAreRenderedOncePerThemeAndSize()
    {
        AppBackground view;
        view.resize(280, 450);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setRunning(true);
        QTest::qWait(200);
        QCOMPARE(view.layerRenders(), 1);
        view.setStyle(AppThemeStyle::graphite);
        QTest::qWait(60);
        QCOMPARE(view.layerRenders(), 2);
        view.resize(300, 450);
        QTest::qWait(60);
        QCOMPARE(view.layerRenders(), 3);
    }

    void paintsTheWholeFrameOpaque()
    {
        AppBackground view;
        view.resize(56, 90);
        const QImage image = view.grab().toImage();
        // The first pixel, the last one of a 56 x 90 view, and its centre.
        for (const QPoint p : {QPoint(0, 0), QPoint(55, 89), QPoint(28, 45)}) {
            QCOMPARE(image.pixelColor(p).alpha(), 255);
        }
    }
};

VYN_TEST_MAIN(TestAppBackground)
#include "test_app_background.moc"

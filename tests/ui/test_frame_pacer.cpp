/*
 * Checks the frame pacing of animations at two levels. Two table-driven tests pass plain numbers
 * to the static functions that choose a frame rate and the time of the next tick, so no clock is
 * involved. The third installs a real pacer and runs animations on it, waiting in the event loop
 * for each to end.
 */
#include "ui/frame_pacer.h"
#include "support/test_registry.h"

#include <QTest>
#include <QVariantAnimation>

#include <limits>

namespace {
// One frame at 60 Hz in nanoseconds, about 16.67 ms; the places of the grid are its whole
// multiples.
constexpr double period = 1e9 / 60;
constexpr double ms = 1e6;
} // namespace

class TestFramePacer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paceFollowsTheScreenUpToSixty_data()
    {
        QTest::addColumn<double>("refresh");
        QTest::addColumn<double>("expected");
        QTest::newRow("60 Hz") << 60.0 << 60.0;
        QTest::newRow("50 Hz") << 50.0 << 50.0;
        QTest::newRow("144 Hz, held at 60") << 144.0 << 60.0;
        QTest::newRow("no rate named") << 0.0 << 60.0;
        QTest::newRow("a rate that cannot be true") << 1.0 << 60.0;
        // NaN compares false with every number, so a plain range check can miss it.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 60.0;
    }
    void paceFollowsTheScreenUpToSixty()
    {
        QFETCH(double, refresh);
        QFETCH(double, expected);
        QCOMPARE(FramePacer::framesPerSecond(refresh), expected);
    }

    void ticksStayOnTheGrid_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("next");
        QTest::newRow("at the start") << 0.0 << period;
        QTest::newRow("a tick a little late") << 3 * period + 0.9 * ms << 4 * period;
        QTest::newRow("a tick a hair early") << 3 * period - 0.1 * ms << 4 * period;
        // After a long frame the missed places are skipped, not made up.
        QTest::newRow("a frame of 40 ms") << period + 40 * ms << 4 * period;
        // 1 ms before the fourth place counts as having reached it, so the next tick is the fifth;
        // aiming at the fourth would put two ticks 1 ms apart.
        QTest::newRow("just short of a place") << 4 * period - 1 * ms << 5 * period;
    }
    void ticksStayOnTheGrid()
    {
        QFETCH(double, now);
        QFETCH(double, next);
        QCOMPARE(FramePacer::nextTickNs(now, period), next);
    }

    void drivesAnimationsToTheirEndAndAgain()
    {
        // A driver that never ticked, or never started again after it
        // stopped, would hold every animation of the app still.
        FramePacer pacer;
        int starts = 0;
        connect(&pacer, &QAnimationDriver::started, this, [&] { ++starts; });
        pacer.install();
        for (int round = 1; round <= 2; ++round) {
            QVariantAnimation animation;
            animation.setStartValue(0.0);
            animation.setEndValue(1.0);
            animation.setDuration(150);
            int steps = 0;
            connect(&animation, &QVariantAnimation::valueChanged, this, [&] { ++steps; });
            animation.start();
            QTRY_COMPARE_WITH_TIMEOUT(animation.state(), QAbstractAnimation::Stopped, 5000);
            QCOMPARE(animation.currentValue().toDouble(), 1.0);
            QVERIFY(steps >= 2);
            QCOMPARE(starts, round);
            // The driver may stop a little after the animation does. If the next round began
            // before that, started would not fire again and the count would stay at 1.
            QTRY_VERIFY(!pacer.isRunning());
        }
        pacer.uninstall();
    }
};

VYN_TEST_MAIN(TestFramePacer)
#include "test_frame_pacer.moc"

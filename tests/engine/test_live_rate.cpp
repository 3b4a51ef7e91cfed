/*
 * Pins down the arithmetic of the live gauge: how a new sample moves the value shown, and how
 * bytes over a time become megabits per second. The tables give exact expected results, compared
 * within 1e-9, and the chain test feeds each result back in as the next current value.
 */
#include "engine/live_rate.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestLiveRate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smoothing_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("sample");
        QTest::addColumn<double>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // First sample of a phase: shown as is up to 6, then 6.0, then 34 %.
        QTest::newRow("first 4") << 0.0 << 4.0 << 4.0;
        QTest::newRow("first 6") << 0.0 << 6.0 << 6.0;
        // 34 % of 10 is 3.4, which is raised to 6; 50 gives 17, already above that floor.
        QTest::newRow("first 10") << 0.0 << 10.0 << 6.0;
        QTest::newRow("first 50") << 0.0 << 50.0 << 17.0;
        QTest::newRow("first 100") << 0.0 << 100.0 << 34.0;
        // A gauge below zero is treated like one at zero, so the sample counts as the first.
        QTest::newRow("first after negative gauge") << -3.0 << 50.0 << 17.0;
        // Later samples: rises by a third of the step, falls by under a fifth.
        QTest::newRow("rise, limited to 1.38a+10") << 34.0 << 100.0 << 41.7928;
        // The sample is raised to 0.72 x 41.7928 = 30.090816, and 18 % of that step is taken off.
        QTest::newRow("fall, limited to 0.72a") << 41.7928 << 20.0 << 39.68644288;
        QTest::newRow("rise within the limit") << 100.0 << 120.0 << 106.8;
        QTest::newRow("fall within the limit") << 100.0 << 80.0 << 96.4;
        QTest::newRow("huge jump from a small gauge") << 10.0 << 1000.0 << 14.692;
        // Treated as a sample of 72: 18 % of 28 is 5.04, so one bad sample can't drop the gauge
        // far.
        QTest::newRow("collapse") << 100.0 << 1.0 << 94.96;
        QTest::newRow("equal sample") << 57.25 << 57.25 << 57.25;
        // Nothing finite and positive resets the gauge.
        QTest::newRow("zero") << 80.0 << 0.0 << 0.0;
        QTest::newRow("negative") << 80.0 << -5.0 << 0.0;
        QTest::newRow("infinite") << 80.0 << inf << 0.0;
        QTest::newRow("not a number") << 80.0 << nan << 0.0;
        QTest::newRow("first sample not a number") << 0.0 << nan << 0.0;
    }

    void smoothing()
    {
        QFETCH(double, current);
        QFETCH(double, sample);
        QFETCH(double, expected);
        // The sample goes first, the reverse of the column order; swapped arguments would still
        // compile.
        const double got = smoothLiveMbps(sample, current);
        QVERIFY2(std::abs(got - expected) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    // The gauge is fed its own output: the chain from 0.0 of 100, 100, 20.
    void smoothingChain()
    {
        const double expected[] = {34.0, 41.7928, 39.68644288};
        const double samples[] = {100.0, 100.0, 20.0};
        double gauge = 0.0;
        for (int i = 0; i < 3; ++i) {
            gauge = smoothLiveMbps(samples[i], gauge);
            QVERIFY2(std::abs(gauge - expected[i]) < 1e-9, qPrintable(QString::number(gauge, 'g', 17)));
        }
    }

    void windowRate_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("mbps");
        QTest::newRow("one megabit in a second") << qint64(125'000) << qint64(1000) << 1.0;
        // 33,554,432 x 8 bits over 4000 ms, divided by 1000, gives 67.108864.
        QTest::newRow("upload example") << qint64(33'554'432) << qint64(4000) << 67.108864;
        // 4,000,000,000 bits exceed a signed 32-bit integer, so narrower arithmetic would show
        // here.
        QTest::newRow("above 32 bits") << qint64(500'000'000) << qint64(2000) << 2000.0;
    }

    void windowRate()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, ms);
        QFETCH(double, mbps);
        QVERIFY(std::abs(windowMbps(bytes, ms) - mbps) < 1e-9);
    }
};

VYN_TEST_GUILESS_MAIN(TestLiveRate)
#include "test_live_rate.moc"

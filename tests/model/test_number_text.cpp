/*
 * Checks the text made from numbers and the repair of elided lines that hold bidi isolates. The
 * tests are tables of input and expected text, each row passed to one function: fixedText for a
 * set number of decimals, rateText for a live rate, and ellipsisOutsideIsolates for a line already
 * cut.
 */
#include "model/number_text.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up to integer") << 42.5 << 0 << "43";
        // 0.25 is held exactly in binary, so this is a true tie; rounding half to even would give
        // 0.2.
        QTest::newRow("binary tie goes up") << 0.25 << 1 << "0.3";
        QTest::newRow("below half") << 42.49 << 0 << "42";
        QTest::newRow("carry into hundreds") << 99.96 << 1 << "100.0";
        QTest::newRow("one decimal") << 57.345 << 1 << "57.3";
        QTest::newRow("1.005 is just below its tie") << 1.005 << 2 << "1.00";
        // The stored double is about 2.6749999999999998. Multiplying by 100 first would round to
        // exactly 267.5 and wrongly give 2.68, so the digits must come from the stored value.
        QTest::newRow("exact binary tie 2.675 is below") << 2.675 << 2 << "2.67";
        QTest::newRow("0.125 exact tie") << 0.125 << 2 << "0.13";
        QTest::newRow("zero") << 0.0 << 1 << "0.0";
        QTest::newRow("small") << 0.04 << 1 << "0.0";
        // Ties go away from zero on both sides; rounding up towards positive would give -2.
        QTest::newRow("negative half") << -2.5 << 0 << "-3";
        // The minus sign is dropped once the digits left are all zero.
        QTest::newRow("negative to zero") << -0.04 << 1 << "0.0";
        QTest::newRow("large") << 2461.538461 << 2 << "2461.54";
        QTest::newRow("exponent form") << 1e21 << 0 << "1000000000000000000000";
        QTest::newRow("tiny exponent") << 5e-7 << 1 << "0.0";
        QTest::newRow("9.95 is stored below its tie") << 9.95 << 1 << "9.9";
        QTest::newRow("carry through nines") << 9.96 << 1 << "10.0";
    }
    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(fixedText(value, decimals), expected);
    }

    void liveRate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("57.345") << 57.345 << "57.3";
        // The choice of decimals is made on the value before rounding: 99.96 is below 100, keeps
        // one decimal and reads "100.0", while 100 itself reads "100".
        QTest::newRow("99.96 stays below 100") << 99.96 << "100.0";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("412.6") << 412.6 << "413";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void liveRate()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(rateText(value), expected);
    }

    // Qt cuts a line where it must and keeps the bidi controls after the
    // ellipsis; a cut inside an isolate must not leave the ellipsis in it.
    void ellipsisOutsideIsolates_data()
    {
        QTest::addColumn<QString>("elided");
        QTest::addColumn<QString>("expected");
        // LRI and FSI each open an isolate and PDI closes the latest one, so openers and closers
        // must stay paired.
        const QString lri = QChar(0x2066);
        const QString fsi = QChar(0x2068);
        const QString pdi = QChar(0x2069);
        QTest::newRow("not cut") << "Score 67 · Grade " + lri + "B" + pdi << "Score 67 · Grade " + lri + "B" + pdi;
        // Isolates left empty by the cut are removed.
        QTest::newRow("cut before the isolates") << "تحت ال…" + lri + pdi + lri + pdi << "تحت ال…";
        // The ellipsis moves behind the PDI that closes the cut figure, and the empty pair after
        // it goes.
        QTest::newRow("cut inside a figure")
            << "تحت الضغط " + lri + "+16 …" + pdi + lri + pdi << "تحت الضغط " + lri + "+16 " + pdi + "…";
        QTest::newRow("cut after a closed figure")
            << "تحت " + lri + "+16 ms ↓" + pdi + " / …" + lri + pdi << "تحت " + lri + "+16 ms ↓" + pdi + " / …";
        // Both nested isolates have to close before the ellipsis.
        QTest::newRow("cut inside two")
            << fsi + "Gaming • " + fsi + "CS…" + pdi + pdi << fsi + "Gaming • " + fsi + "CS" + pdi + pdi + "…";
        QTest::newRow("an ellipsis of the text's own") << QString("بانتظار الشبكة…") << QString("بانتظار الشبكة…");
        // Visible text follows this ellipsis, so it does not mark a cut and the line stays
        // unchanged.
        QTest::newRow("an ellipsis before more text")
            << "Stopping… " + lri + "7" + pdi << "Stopping… " + lri + "7" + pdi;
        QTest::newRow("nothing left") << "…" + lri + pdi << "…";
        QTest::newRow("empty") << QString() << QString();
    }
    void ellipsisOutsideIsolates()
    {
        QFETCH(QString, elided);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and hides the free
        // function.
        QCOMPARE(::ellipsisOutsideIsolates(elided), expected);
    }

    void nonFiniteNeverCrashes()
    {
        QCOMPARE(fixedText(std::numeric_limits<double>::quiet_NaN(), 1), QString("NaN"));
        QCOMPARE(fixedText(std::numeric_limits<double>::infinity(), 0), QString("Infinity"));
    }
};

VYN_TEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"

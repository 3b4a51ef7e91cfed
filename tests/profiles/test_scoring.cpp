/*
 * Checks the scoring functions with tables of rows. A _data slot declares typed columns and fills
 * in rows, and Qt Test then runs the slot of the same name once per row, which fetches the cells
 * and compares the result. Speed scores are checked for their weights, limits and rounding,
 * profile scores through the best result's mean and jitter, and the choice of the best result on
 * its own, ties and an empty list included.
 */
#include "profiles/scoring.h"
#include "support/profile_results.h"
#include "support/test_registry.h"

#include <QTest>

#include <optional>

namespace {

using Opt = std::optional<double>;

} // namespace

// Table cells are stored by meta type, so the optional is declared as one. The macro specializes a
// Qt template and must stand at global scope; Opt is an alias for this same type.
Q_DECLARE_METATYPE(std::optional<double>)

class TestScoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speedScore_data()
    {
        // QFETCH finds a column by this text and checks its type at run time, so both must match
        // what speedScore() fetches.
        QTest::addColumn<Opt>("ping");
        QTest::addColumn<Opt>("download");
        QTest::addColumn<Opt>("upload");
        QTest::addColumn<Opt>("jitter");
        QTest::addColumn<qint64>("score");
        const Opt none;
        QTest::newRow("nothing measured") << none << none << none << none << qint64(0);
        // With an upload the rows fit weights of 45 for download up to 200, 25 for upload up to
        // 50, 30 for ping falling to nothing at 120, and 10 for jitter falling to nothing at 50.
        QTest::newRow("22.5 + 10 + 25 + 9.2 = 66.7") << Opt(20) << Opt(100) << Opt(20) << Opt(4) << qint64(67);
        // Without an upload the download and ping weights change too.
        QTest::newRow("29 + 26.67 + 9.2 = 64.87") << Opt(20) << Opt(100) << none << Opt(4) << qint64(65);
        QTest::newRow("perfect, no upload") << Opt(0) << Opt(200) << none << Opt(0) << qint64(100);
        // With an upload the weights add up to 45 + 25 + 30 + 10 = 110, so the limit of 100
        // matters.
        QTest::newRow("sum 110 clamped") << Opt(0) << Opt(200) << Opt(50) << Opt(0) << qint64(100);
        QTest::newRow("sum 107.3 clamped") << Opt(10) << Opt(300) << Opt(60) << Opt(1) << qint64(100);
        QTest::newRow("sum 46.9") << Opt(35) << Opt(50) << Opt(10) << Opt(3) << qint64(47);
        QTest::newRow("ping 120 adds nothing") << Opt(120) << Opt(200) << none << Opt(50) << qint64(58);
        QTest::newRow("ping beyond 120 adds nothing") << Opt(500) << Opt(200) << none << Opt(80) << qint64(58);
        QTest::newRow("absent ping and jitter add nothing") << none << Opt(200) << none << none << qint64(58);
        QTest::newRow("only ping and jitter, perfect") << Opt(0) << none << none << Opt(0) << qint64(42);
        // A zero upload is not an absent one: the weights with upload hold, so perfect ping and
        // jitter give 30 + 10 here, not the 32 + 10 of the row above.
        QTest::newRow("upload present but zero") << Opt(0) << Opt(0) << Opt(0) << Opt(0) << qint64(40);
        // Nothing is limited from below: a negative rate lowers the sum.
        QTest::newRow("negative download") << Opt(0) << Opt(-100) << none << Opt(0) << qint64(13);
        QTest::newRow("everything bad") << Opt(1000) << Opt(-1000) << none << Opt(1000) << qint64(0);
        // Terms exact in binary: 29 + 30 + 7.5 = 66.5, which rounds up.
        QTest::newRow("half rounds away from zero") << Opt(7.5) << Opt(100) << none << Opt(12.5) << qint64(67);
    }

    void speedScore()
    {
        QFETCH(Opt, ping);
        QFETCH(Opt, download);
        QFETCH(Opt, upload);
        QFETCH(Opt, jitter);
        QFETCH(qint64, score);
        QCOMPARE(scoreSpeedReading(SpeedReading(ping, download, upload, jitter)), score);
    }

    void emptyReadingScoresZero()
    {
        QCOMPARE(scoreSpeedReading(emptyReading), 0);
    }

    void profileScore_data()
    {
        QTest::addColumn<QList<ProfileResult>>("results");
        QTest::addColumn<qint64>("score");
        QTest::newRow("no results") << QList<ProfileResult>{} << qint64(0);
        // The rows fit 100 - mean / 2 - jitter / 3, with jitter limited to 60: here 100 - 20 - 2 =
        // 78, in the next row 100 - 15 - 20 = 65.
        QTest::newRow("40 ms, jitter 6") << QList<ProfileResult>{profileResult("A", 40, 6)} << qint64(78);
        QTest::newRow("jitter limited to 60") << QList<ProfileResult>{profileResult("A", 30, 90)} << qint64(65);
        QTest::newRow("199 ms: 0.5 rounds to 1") << QList<ProfileResult>{profileResult("A", 199, 0)} << qint64(1);
        QTest::newRow("250 ms clamps to 0") << QList<ProfileResult>{profileResult("A", 250, 0)} << qint64(0);
        QTest::newRow("0 ms, no jitter") << QList<ProfileResult>{profileResult("A", 0, 0)} << qint64(100);
        // Only the best counts, and on a tie the earlier one: taking the
        // second would give 75.
        QTest::newRow("tie goes to the earlier result")
            << QList<ProfileResult>{profileResult("A", 50, 5), profileResult("B", 50, 1), profileResult("C", 60, 0)} << qint64(73);
        QTest::newRow("best in the middle")
            << QList<ProfileResult>{profileResult("A", 90, 0), profileResult("B", 20, 12), profileResult("C", 60, 0)} << qint64(86);
    }

    void profileScore()
    {
        QFETCH(QList<ProfileResult>, results);
        QFETCH(qint64, score);
        QCOMPARE(scoreProfileResults(results), score);
    }

    void bestResultRule_data()
    {
        QTest::addColumn<QList<double>>("means");
        QTest::addColumn<int>("best");
        QTest::newRow("single") << QList<double>{40} << 0;
        QTest::newRow("smallest last") << QList<double>{40, 30, 20} << 2;
        QTest::newRow("smallest first") << QList<double>{10, 30, 20} << 0;
        QTest::newRow("tie of the first two") << QList<double>{50, 50, 60} << 0;
        QTest::newRow("tie of the last two") << QList<double>{70, 50, 50} << 1;
        QTest::newRow("all equal") << QList<double>{33, 33, 33} << 0;
    }

    void bestResultRule()
    {
        QFETCH(QList<double>, means);
        QFETCH(int, best);
        QList<ProfileResult> results;
        // Each target is named after the index of its mean, so the name tells which entry won even
        // among equal means.
        for (int i = 0; i < means.size(); ++i)
            results.append(profileResult(QString::number(i), means[i], 0));
        const auto found = bestResult(results);
        QVERIFY(found.has_value());
        QCOMPARE(found->target().name(), QString::number(best));
    }

    void noBestOfNothing()
    {
        QVERIFY(!bestResult({}).has_value());
    }
};

VYN_TEST_GUILESS_MAIN(TestScoring)
#include "test_scoring.moc"

/*
 * Checks the history entry built from a finished run and the short list such entries are kept in.
 * makeHistoryEntry turns a mode, a language, a speed reading and a list of profile results into a
 * title, a score and a one-line summary, and withNewestEntry puts an entry at the front of a list.
 * The speed tests pass no profile results and the profile tests pass emptyReading, so each group
 * drives one half of the input. Profile targets come from the mode catalogue, so the expected
 * names rely on its order.
 */
#include "profiles/history.h"

#include "profiles/mode_catalogue.h"
#include "support/test_registry.h"

#include <QTest>

#include <optional>

namespace {

using Opt = std::optional<double>;

ProfileResult result(const ProfileTarget &target, double averageMs, double jitterMs = 0)
{
    return ProfileResult(target, averageMs, jitterMs);
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace, because it specialises a
// Qt template. Data columns are stored and fetched through that metatype.
Q_DECLARE_METATYPE(std::optional<double>)

class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speedSummary_data()
    {
        QTest::addColumn<Opt>("download");
        QTest::addColumn<Opt>("upload");
        QTest::addColumn<QString>("summary");
        const Opt none;
        // Values are streamed in the order the columns were added. A missing download reads "--"
        // while a missing upload reads "Web", so the two gaps are not interchangeable.
        QTest::newRow("both") << Opt(95.27) << Opt(12.04) << "95.3 ↓ / 12.0 ↑ Mbps";
        QTest::newRow("upload failed") << Opt(95.27) << none << "95.3 ↓ / Web ↑ Mbps";
        QTest::newRow("nothing") << none << none << "-- ↓ / Web ↑ Mbps";
        // 0.25 is exact in binary, so this is a true tie: 0.3 shows that halves round up, where
        // rounding to even would give 0.2.
        QTest::newRow("below one keeps its zero") << Opt(0.84) << Opt(0.25) << "0.8 ↓ / 0.3 ↑ Mbps";
        // 99.95 carries into a new digit and becomes 100.0, and thousands get no separator.
        QTest::newRow("large") << Opt(1234.56) << Opt(99.95) << "1234.6 ↓ / 100.0 ↑ Mbps";
    }

    void speedSummary()
    {
        QFETCH(Opt, download);
        QFETCH(Opt, upload);
        QFETCH(QString, summary);
        // Ping 20 and jitter 4 stay fixed, since the summary is expected to depend on the two
        // speeds alone.
        const auto entry = makeHistoryEntry(TestMode::speed, AppLanguage::en, SpeedReading(20.0, download, upload, 4.0), {});
        QCOMPARE(entry.summary(), summary);
    }

    void speedEntry()
    {
        const SpeedReading reading(20.0, 100.0, 20.0, 4.0);
        const auto english = makeHistoryEntry(TestMode::speed, AppLanguage::en, reading, {});
        QCOMPARE(english.title(), QString("Speed"));
        QCOMPARE(english.score(), 67);
        // The title follows the language, but the summary is expected to be identical in both.
        const auto arabic = makeHistoryEntry(TestMode::speed, AppLanguage::ar, reading, {});
        QCOMPARE(arabic.title(), QString("السرعة"));
        QCOMPARE(arabic.summary(), english.summary());

        const auto empty = makeHistoryEntry(TestMode::speed, AppLanguage::en, emptyReading, {});
        QCOMPARE(empty.summary(), QString("-- ↓ / Web ↑ Mbps"));
        QCOMPARE(empty.score(), 0);
    }

    // The summary names the best result, the earlier target on a tie, as the
    // best-route status line does.
    void profileEntry()
    {
        const auto targets = modeInfo(TestMode::gaming).targets();
        // The best average is 43.4, shown rounded as 43.
        const QList<ProfileResult> results{result(targets[0], 43.4, 6), result(targets[1], 60), result(targets[2], 51)};
        const auto entry = makeHistoryEntry(TestMode::gaming, AppLanguage::en, emptyReading, results);
        QCOMPARE(entry.summary(), QString("PUBG • 43 ms"));
        QCOMPARE(entry.title(), QString("Gaming"));
        QCOMPARE(entry.score(), 76);
        QCOMPARE(makeHistoryEntry(TestMode::gaming, AppLanguage::ar, emptyReading, results).title(),
                 QString("الألعاب"));

        const auto streaming = modeInfo(TestMode::streaming).targets();
        // Kick and Twitch tie at 42.5, which rounds up to 43. Kick wins as the earlier of the two,
        // although YouTube stands before both.
        const QList<ProfileResult> tie{result(streaming[0], 80), result(streaming[1], 42.5), result(streaming[2], 42.5)};
        QCOMPARE(makeHistoryEntry(TestMode::streaming, AppLanguage::en, emptyReading, tie).summary(),
                 QString("Kick • 43 ms"));
    }

    void profileEntryWithoutResults()
    {
        // With no results there is no best target to name, so the summary falls back to a
        // placeholder and the score to 0.
        const auto entry = makeHistoryEntry(TestMode::network, AppLanguage::en, emptyReading, {});
        QCOMPARE(entry.summary(), QString("--"));
        QCOMPARE(entry.score(), 0);
        QCOMPARE(entry.title(), QString("Network"));
    }

    void newestFirstAndAtMostFive()
    {
        QList<TestHistoryEntry> history;
        for (int run = 1; run <= 7; ++run) {
            // The function returns a new list, so the result must be assigned back for the history
            // to grow. From run 6 on, the oldest entry drops out.
            history = withNewestEntry(TestHistoryEntry(run, "Speed", QString::number(run)), history);
            QCOMPARE(history.size(), qMin(run, 5));
            QCOMPARE(history.first().summary(), QString::number(run));
        }
        QStringList order;
        for (const auto &entry : history)
            order.append(entry.summary());
        QCOMPARE(order, (QStringList{"7", "6", "5", "4", "3"}));
    }

    void updateLeavesTheOldListAlone()
    {
        const QList<TestHistoryEntry> old{TestHistoryEntry(1, "Speed", "a")};
        const auto updated = withNewestEntry(TestHistoryEntry(2, "Speed", "b"), old);
        QCOMPARE(old.size(), 1);
        QCOMPARE(updated.size(), 2);
        QCOMPARE(updated[1].summary(), QString("a"));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its meta-object code there to find its test slots.
VYN_TEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"

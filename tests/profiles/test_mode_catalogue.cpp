/*
 * Pins down the fixed data behind the four test modes: icons, Arabic status lines, target names
 * and addresses, mode labels and region texts. The tests look up a mode with modeInfo, then read
 * its targets by position, so the order of targets is part of what is checked. Labels and regions
 * are asked for in both languages through modeLabel and targetRegion.
 */
#include "profiles/mode_catalogue.h"
#include "support/test_registry.h"

#include <QTest>

class TestModeCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void descriptors()
    {
        const auto speed = modeInfo(TestMode::speed);
        QCOMPARE(speed.mode(), TestMode::speed);
        // The speed mode has nothing to probe and no Arabic status, so code that walks the targets
        // has to cope with an empty list.
        QVERIFY(speed.targets().isEmpty());
        QVERIFY(speed.arabicStatus().isEmpty());
        QCOMPARE(speed.icon(), QString("speed"));

        const struct {
            TestMode mode;
            QString icon;
            QString status;
            // Names are listed in target order. The history tests index the same lists, so
            // reordering the catalogue changes their expected summaries too.
            QStringList names;
        } profiles[] = {
            {TestMode::gaming, "sports_esports", "فحص أفضل مسار للألعاب", {"PUBG", "CS2", "Valorant"}},
            {TestMode::streaming, "live_tv", "فحص جاهزية البث والمشاهدة", {"YouTube", "Kick", "Twitch"}},
            {TestMode::network, "hub", "فحص الاستقرار و DNS", {"Cloudflare DNS", "Google DNS", "Stability"}},
        };
        for (const auto &p : profiles) {
            const auto info = modeInfo(p.mode);
            QCOMPARE(info.mode(), p.mode);
            QCOMPARE(info.icon(), p.icon);
            QCOMPARE(info.arabicStatus(), p.status);
            // The size is checked before the loop indexes the list: QCOMPARE returns from the test
            // on failure, so a shorter list is reported instead of read past its end.
            QCOMPARE(info.targets().size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(info.targets()[i].name(), p.names[i]);
                QCOMPARE(info.targets()[i].uri().scheme(), QString("https"));
            }
        }
    }

    void targetsProbeTheirFavicons()
    {
        for (auto mode : {TestMode::gaming, TestMode::streaming}) {
            // Holding the info in a variable keeps it alive for the whole inner loop, whatever
            // targets() returns.
            const TestModeInfo info = modeInfo(mode);
            for (const auto &target : info.targets()) {
                QCOMPARE(target.uri().path(), QString("/favicon.ico"));
                // No query is allowed here, unlike the stability target below, whose address
                // carries its size in one.
                QVERIFY(!target.uri().hasQuery());
            }
        }
        // Position 2 is "Stability", the one network target checked here. It asks for a download
        // of bytes=1 instead of a favicon.
        const auto stability = modeInfo(TestMode::network).targets()[2];
        QCOMPARE(stability.uri().path(), QString("/__down"));
        QCOMPARE(stability.uri().query(), QString("bytes=1"));
        QCOMPARE(stability.icon(), QString("timeline"));
    }

    void labels_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("speed") << TestMode::speed << "Speed" << "السرعة";
        QTest::newRow("gaming") << TestMode::gaming << "Gaming" << "الألعاب";
        QTest::newRow("streaming") << TestMode::streaming << "Streaming" << "البث";
        QTest::newRow("network") << TestMode::network << "Network" << "الشبكة";
    }
    void labels()
    {
        QFETCH(TestMode, mode);
        QFETCH(QString, english);
        QFETCH(QString, arabic);
        // Both languages are checked in the same row, so a new mode needs one row with both of its
        // labels.
        QCOMPARE(modeLabel(mode, AppLanguage::en), english);
        QCOMPARE(modeLabel(mode, AppLanguage::ar), arabic);
    }

    void regions()
    {
        const auto gaming = modeInfo(TestMode::gaming).targets();
        // The same target gives a different text per language. In the Arabic one the name Steam
        // stays in Latin letters.
        QCOMPARE(targetRegion(gaming[1], AppLanguage::en), QString("Steam route"));
        QCOMPARE(targetRegion(gaming[1], AppLanguage::ar), QString("مسار Steam"));
        QCOMPARE(targetRegion(gaming[0], AppLanguage::ar), QString("الشرق الأوسط"));
        const auto network = modeInfo(TestMode::network).targets();
        // An IP address has no translation, so both languages are expected to return it unchanged.
        QCOMPARE(targetRegion(network[1], AppLanguage::ar), QString("8.8.8.8"));
        QCOMPARE(targetRegion(network[1], AppLanguage::en), QString("8.8.8.8"));
        QCOMPARE(targetRegion(network[2], AppLanguage::ar), QString("فحص التذبذب"));
        // Matching is exact: another spelling is left as it is.
        const ProfileTarget odd("X", "middle east", "adjust", "https://example.com/");
        QCOMPARE(targetRegion(odd, AppLanguage::ar), QString("middle east"));
    }
};

VYN_TEST_GUILESS_MAIN(TestModeCatalogue)
#include "test_mode_catalogue.moc"

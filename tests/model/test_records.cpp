/*
 * Checks the plain value types of the model: the order and text of the enums, the difference
 * between an absent figure and zero, the offline identity, the exception for a stopped test, and
 * the address of a probe target. Each test stands alone and uses no client or state.
 */
#include "model/records.h"
#include "support/test_registry.h"

#include <QTest>

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enumIndexesFollowBindingOrder()
    {
        // The index is the position in the declared order, so inserting or moving an enumerator
        // changes these numbers.
        QCOMPARE(enumIndex(TestMode::network), 3);
        QCOMPARE(enumIndex(AppThemeStyle::graphite), 2);
        QCOMPARE(enumIndex(SpeedServer::vyn), 2);
        QCOMPARE(enumValues<TestMode>().size(), std::size_t(4));
        QCOMPARE(enumValues<TestPhase>()[4], TestPhase::complete);
        QCOMPARE(enumValues<SpeedServer>()[3], SpeedServer::google);
    }

    void enumTextForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mode") << enumText(TestMode::streaming) << "TestMode.streaming";
        QTest::newRow("phase") << enumText(TestPhase::idle) << "TestPhase.idle";
        QTest::newRow("server") << enumText(SpeedServer::vyn) << "SpeedServer.vyn";
        // The enumerator cannot be called auto, a C++ keyword, so its text differs from its name
        // in the code.
        QTest::newRow("server auto") << enumText(SpeedServer::automatic) << "SpeedServer.auto";
        QTest::newRow("theme") << enumText(AppThemeStyle::graphite) << "AppThemeStyle.graphite";
        QTest::newRow("language") << enumText(AppLanguage::en) << "AppLanguage.en";
    }
    void enumTextForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void runningPhases()
    {
        // Going through enumValues means a phase added later is tested too, and is expected not to
        // be running until it is listed here.
        for (auto phase : enumValues<TestPhase>()) {
            const bool running =
                phase == TestPhase::ping || phase == TestPhase::download || phase == TestPhase::upload;
            QCOMPARE(isRunningPhase(phase), running);
        }
    }

    void emptyReadingHasNothingNotZero()
    {
        QVERIFY(!emptyReading.pingMs());
        QVERIFY(!emptyReading.downloadMbps());
        QVERIFY(!emptyReading.uploadMbps());
        QVERIFY(!emptyReading.jitterMs());
        // The arguments are ping, download, upload and jitter, in that order; nullopt marks an
        // upload that gave no figure.
        const SpeedReading finished(23.0, 95.3, std::nullopt, 4.0);
        QVERIFY(!finished.uploadMbps());
        QCOMPARE(*finished.downloadMbps(), 95.3);
        // A measured 0.0 is still a value, and the figures left out stay absent.
        const SpeedReading zero(0.0);
        QVERIFY(zero.pingMs().has_value());
    }

    void offlineIdentityIsOfflineWithNoVerdict()
    {
        QVERIFY(!offlineIdentity.online());
        // An absent verdict is different from false, so the test asks has_value() and not for the
        // flag itself.
        QVERIFY(!offlineIdentity.isProxy().has_value());
        QVERIFY(!offlineIdentity.ip() && !offlineIdentity.city() && !offlineIdentity.country());
        QVERIFY(!offlineIdentity.asn() && !offlineIdentity.provider());
    }

    void cancelledTestIsToldApartByType()
    {
        bool stopped = false;
        try {
            throw cancelledTest;
        } catch (const CancelledTest &) {
            stopped = true;
        } catch (const std::exception &) {
        }
        QVERIFY(stopped);
    }

    void profileTargetParsesItsAddressOnce()
    {
        const ProfileTarget target("PUBG", "Middle East", "sports_esports", "https://www.pubg.com/favicon.ico");
        QCOMPARE(target.uri().host(), QString("www.pubg.com"));
        QCOMPARE(target.uri().path(), QString("/favicon.ico"));
    }
};

VYN_TEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
